#!/usr/bin/env bash
# Fails when code outside src/platform includes a system header other than
# the C++ standard library's, the compiler's vector intrinsics and libbz2's:
# everything else of the operating system is the platform layer's to reach.
# Usage: check_system_headers.sh SOURCE-ROOT
set -euo pipefail
root=$1
allowed='algorithm|any|array|atomic|bit|bitset|cassert|cctype|cerrno|cfloat|charconv|chrono|cinttypes|climits|cmath|compare|concepts|condition_variable|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|cwchar|deque|exception|execution|filesystem|format|forward_list|fstream|functional|future|initializer_list|iomanip|ios|iosfwd|iostream|istream|iterator|latch|limits|list|locale|map|memory|memory_resource|mutex|new|numbers|numeric|optional|ostream|queue|random|ranges|ratio|regex|semaphore|set|shared_mutex|source_location|span|sstream|stack|stdexcept|stop_token|streambuf|string|string_view|system_error|thread|tuple|type_traits|typeinfo|unordered_map|unordered_set|utility|valarray|variant|vector|version|[a-z]*intrin\.h|bzlib\.h'
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$root/src" --include='*.cpp' --include='*.h' |
  grep -v "^$root/src/platform/" |
  grep -vE "#[[:space:]]*include[[:space:]]*<($allowed)>" || true)
if [[ -n "$found" ]]; then
  echo "system headers outside src/platform (only the platform layer talks to the operating system):" >&2
  echo "$found" >&2
  exit 1
fi
