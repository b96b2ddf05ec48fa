# Configuring the project's build folders (sourced, bash).

# cmake_generator BUILD: sets the array `generator` to the options that pick
# the generator of BUILD. A new folder gets Ninja, which spends less of a
# build outside the compiler than recursive make; a folder configured before
# keeps its own, which cmake cannot change.
cmake_generator() {
  generator=()
  [[ -f "$1/CMakeCache.txt" ]] || generator=(-G Ninja)
}
