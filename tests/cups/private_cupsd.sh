#!/usr/bin/env bash
# A private CUPS scheduler for one test: it listens on the loopback only, keeps
# every file under the folder given, and has one printer whose backend (a
# script of ours) copies each job to a file, with the job's title beside it.
#
#   private_cupsd.sh start FOLDER OWNER-PID
#     starts the scheduler, adds the printer "leafkit-test" and prints the
#     value for CUPS_SERVER (127.0.0.1:PORT). A watchdog stops the scheduler
#     when OWNER-PID ends, or after MAX_SECONDS (default 300) whatever happens.
#   private_cupsd.sh stop FOLDER
#     stops it and waits until it has ended.
#
# Job N arrives as FOLDER/out/job-N.data with its title in FOLDER/out/job-N.title;
# the title is written last, and both appear whole (renamed into place).
set -euo pipefail

command=${1:?usage: private_cupsd.sh start FOLDER OWNER-PID | stop FOLDER}
folder=${2:?the folder}
printer=leafkit-test
backend=leafkitcapture

stop() {
  local pid
  pid=$(cat "$folder/cupsd.pid" 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$folder/cupsd.pid"
}

write_configuration() {
  local port=$1 user_lines=""
  # The scheduler runs as whoever starts it; as root it runs filters and
  # backends as lp, except backends without permissions for others (ours).
  if (($(id -u) != 0)); then
    user_lines="User $(id -un)
Group $(id -gn)"
  fi
  mkdir -p "$folder"/{spool/tmp,cache,state,log,out,bin/backend}
  chmod 0777 "$folder/out"
  for part in /usr/lib/cups/*; do
    [[ "$(basename "$part")" == backend ]] || ln -sfn "$part" "$folder/bin/$(basename "$part")"
  done
  cat >"$folder/cups-files.conf" <<EOF
ServerRoot $folder
ServerBin $folder/bin
DataDir /usr/share/cups
RequestRoot $folder/spool
TempDir $folder/spool/tmp
CacheDir $folder/cache
StateDir $folder/state
AccessLog $folder/log/access_log
ErrorLog $folder/log/error_log
PageLog $folder/log/page_log
FileDevice No
$user_lines
EOF
  cat >"$folder/cupsd.conf" <<EOF
LogLevel warn
Listen 127.0.0.1:$port
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow 127.0.0.1
  </Limit>
</Policy>
EOF
  # argv: job-id user title copies options [file]; the job on stdin without a file.
  cat >"$folder/bin/backend/$backend" <<'EOF'
#!/bin/sh
[ $# -eq 0 ] && exit 0
out=${DEVICE_URI#*:}
cat "${6:-/dev/stdin}" >"$out/job-$1.part" || exit 1
mv "$out/job-$1.part" "$out/job-$1.data"
printf '%s' "$3" >"$out/job-$1.tpart" && mv "$out/job-$1.tpart" "$out/job-$1.title"
EOF
  chmod 0700 "$folder/bin/backend/$backend"
}

scheduler_answers() {
  CUPS_SERVER=$1 lpstat -r 2>/dev/null | grep -q "is running"
}

start() {
  local owner=${3:?the process id of the owner} port pid server
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    write_configuration "$port"
    cupsd -f -c "$folder/cupsd.conf" -s "$folder/cups-files.conf" >"$folder/log/cupsd.out" 2>&1 &
    pid=$!
    echo "$pid" >"$folder/cupsd.pid"
    server=127.0.0.1:$port
    for _ in $(seq 200); do
      scheduler_answers "$server" && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if scheduler_answers "$server"; then
      watch_owner "$owner" "$pid" &
      CUPS_SERVER=$server lpadmin -p "$printer" -E -v "$backend:$folder/out" >&2
      CUPS_SERVER=$server lpadmin -d "$printer" >&2
      echo "$server"
      return 0
    fi
    stop  # the port was taken, or the scheduler did not come up: another port
  done
  echo "private_cupsd: the scheduler did not start: $(cat "$folder/log/cupsd.out" "$folder/log/error_log" 2>/dev/null)" >&2
  return 1
}

# Ends the scheduler with its owner, or at the time limit.
watch_owner() {
  local owner=$1 pid=$2 deadline=$((SECONDS + ${MAX_SECONDS:-300}))
  exec >/dev/null 2>&1 </dev/null
  while kill -0 "$owner" 2>/dev/null && kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
}

case $command in
start) start "$@" ;;
stop) stop ;;
*) echo "private_cupsd: unknown command $command" >&2; exit 2 ;;
esac
