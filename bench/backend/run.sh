#!/usr/bin/env bash
# Load figures for vexoran-backend, before and after in one run: reports/s and latency p50/p99 at
# 50 and 200 concurrent clients (SQLite, and PostgreSQL for builds that have it), GET /version at
# 200 clients, and the peak memory under the hostile-client load.
#
# usage: bench/backend/run.sh AFTER_BINARY [BEFORE_BINARY]
#   Without BEFORE_BINARY the service is built from the commit before this benchmark existed
#   (VEXORAN_BENCH_BEFORE, default 5e21cc2) with g++ alone.
# Needs wrk and python3; PostgreSQL figures need Debian's postgresql (run as root: the server
# runs as the postgres user). Each wrk run lasts VEXORAN_BENCH_SECONDS (default 10).
set -euo pipefail

after=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
seconds=${VEXORAN_BENCH_SECONDS:-10}
work=$(mktemp -d /tmp/vexoran-bench-XXXXXX)
chmod 755 "$work"
trap 'for p in $(jobs -p); do kill $p 2>/dev/null || true; done; [ -n "${pgbin:-}" ] && runuser -u postgres -- "$pgbin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export VEXORAN_BENCH_KEY=bench-key VEXORAN_BACKEND_API_KEY=bench-key
echo '{"version":"1.2.0"}' > "$work/version.json"

before=${2:-}
if [ -z "$before" ]; then
  commit=${VEXORAN_BENCH_BEFORE:-5e21cc2}
  mkdir -p "$work/before-src"
  git -C "$repo" archive "$commit" server | tar -x -C "$work/before-src"
  g++ -O2 -std=c++17 -o "$work/before" "$work/before-src"/server/*.cpp $(pkg-config --cflags --libs cpp-httplib) -lsqlite3 -pthread
  before="$work/before"
fi

port=28787
start_service() { # binary database -> pid in $service
  "$1" --port $port --database "$2" --version-file "$work/version.json" > "$work/out.txt" 2> /dev/null &
  service=$!
  for _ in $(seq 100); do grep -q listening "$work/out.txt" 2>/dev/null && return 0; sleep 0.05; done
  echo "the service did not start" >&2; return 1
}
stop_service() { kill -TERM "$service"; wait "$service" 2>/dev/null || true; }

wrk_figures() { # script clients -> "requests/s p50 p99"
  wrk -t2 -c"$2" -d"${seconds}s" --latency -s "$here/$1" "http://127.0.0.1:$port$3" 2>/dev/null |
    awk '/Requests\/sec/ {rps=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2} /Non-2xx/ {bad=$NF} /Socket errors/ {err=$0}
         END {printf "%8s/s  p50 %8s  p99 %8s  non-2xx %s  %s\n", rps, p50, p99, (bad==""?0:bad), err}'
}

peak_memory() { awk '/VmHWM/ {printf "%d MiB\n", $2/1024}' "/proc/$1/status"; }

pgbin=""
if [ "$(id -u)" -eq 0 ] && ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
  pgbin=$(dirname "$(ls -d /usr/lib/postgresql/*/bin/initdb | sort | tail -1)")
  mkdir -p "$work/pg" && chown postgres "$work/pg"
  runuser -u postgres -- "$pgbin/initdb" --no-sync --no-instructions -A trust -U postgres -D "$work/pg/data" >/dev/null
  runuser -u postgres -- "$pgbin/pg_ctl" -w -D "$work/pg/data" -l "$work/pg/log" -o "-k $work/pg -p 25499 -c listen_addresses=" start >/dev/null
fi

for which in before after; do
  binary=$before; [ $which = after ] && binary=$after
  stores="sqlite"; [ $which = after ] && [ -n "$pgbin" ] && stores="sqlite postgresql"
  for store in $stores; do
    database="$work/$which.sqlite3"
    if [ $store = postgresql ]; then database="postgresql:///postgres?host=$work/pg&port=25499&user=postgres"; fi
    start_service "$binary" "$database"
    for clients in 50 200; do
      printf "%-6s %-10s POST reports   %3d clients: " $which $store $clients
      wrk_figures post.lua $clients /functions/v1/crash-report
    done
    if [ $store = sqlite ]; then
      printf "%-6s %-10s GET /version   200 clients: " $which $store
      wrk_figures version.lua 200 /functions/v1/version
    fi
    stop_service
  done

  start_service "$binary" "$work/$which-hostile.sqlite3"
  python3 "$here/hostile.py" $port 12 &
  hostile=$!
  sleep 6
  printf "%-6s GET /version during the hostile load, 20 clients: " $which
  VEXORAN_BENCH_SECONDS=4 seconds=4 wrk_figures version.lua 20 /functions/v1/version
  wait $hostile || true
  printf "%-6s peak RSS under the hostile load: " $which
  peak_memory "$service"
  stop_service
done
