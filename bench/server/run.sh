#!/bin/sh
# Load benchmark of the stand-in platform server (not a test): requests per second and p99
# latency of the province catalogue route at 64 connections on loopback, beside nginx serving
# the very same reply bytes as a static file. Prints both and the ratio.
#
#   bench/server/run.sh [path/to/platform-server]
#
# Needs wrk and nginx (Debian packages wrk, nginx). Use a build without sanitizers for figures
# worth comparing. DURATION (seconds, default 10) and CONNECTIONS (default 64) can be set.
set -eu

SERVER=${1:-build/bin/platform-server}
DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-64}
ROUTE="/assitantapi/get.province.list.jsonp?callback=cb"

for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || { echo "missing $tool (apt-get install $tool)" >&2; exit 1; }
done
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$SERVER" ] || { echo "no server binary at $SERVER" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/drayko-bench-XXXXXX")
SERVER_PID=""
NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null
  sleep 0.2
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# Free loopback port: ask the kernel through the server itself (port 0), read it back.
"$SERVER" --listen 127.0.0.1:0 --data "$WORK/data" >"$WORK/server.out" 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 1 100); do
  grep -q 'listening on' "$WORK/server.out" 2>/dev/null && break
  sleep 0.1
done
SERVER_PORT=$(sed -n 's/.*http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$WORK/server.out")
[ -n "$SERVER_PORT" ] || { echo "server did not start" >&2; cat "$WORK/server.log" >&2; exit 1; }

# The same bytes for nginx, as a static file at the same path.
mkdir -p "$WORK/www/assitantapi" "$WORK/nginx"
curl -s "http://127.0.0.1:$SERVER_PORT$ROUTE" >"$WORK/www/assitantapi/get.province.list.jsonp"
# nginx's workers run as an unprivileged user when started by root.
chmod -R a+rX "$WORK/www"
chmod a+x "$WORK"
NGINX_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$WORK/nginx/nginx.conf" <<CONF
worker_processes auto;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log $WORK/nginx/access.log;
  client_body_temp_path $WORK/nginx;
  proxy_temp_path $WORK/nginx;
  fastcgi_temp_path $WORK/nginx;
  uwsgi_temp_path $WORK/nginx;
  scgi_temp_path $WORK/nginx;
  keepalive_requests 10000;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/www;
    location / {
      default_type "application/javascript; charset=utf-8";
      add_header X-Content-Type-Options nosniff;
    }
  }
}
CONF
"$NGINX" -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
NGINX_PID=$!
sleep 0.5
curl -s "http://127.0.0.1:$NGINX_PORT$ROUTE" | cmp -s - "$WORK/www/assitantapi/get.province.list.jsonp" ||
  { echo "nginx does not serve the same bytes" >&2; exit 1; }

# Runs wrk against a URL after a short warm-up; prints "requests_per_second p99_ms".
measure() {
  wrk -t2 -c"$CONNECTIONS" -d2s "$1" >/dev/null
  wrk -t2 -c"$CONNECTIONS" -d"${DURATION}s" --latency "$1" >"$WORK/wrk.out"
  rps=$(awk '/^Requests\/sec:/ {print $2}' "$WORK/wrk.out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; print v}' "$WORK/wrk.out")
  errors=$(awk '/Non-2xx|Socket errors/ {print}' "$WORK/wrk.out")
  [ -z "$errors" ] || echo "  wrk reported: $errors" >&2
  echo "$rps $p99"
}

BYTES=$(wc -c <"$WORK/www/assitantapi/get.province.list.jsonp")
echo "route $ROUTE ($BYTES bytes), $CONNECTIONS connections, ${DURATION}s, $(nproc) CPUs shared by server and load"
set -- $(measure "http://127.0.0.1:$SERVER_PORT$ROUTE")
S_RPS=$1 S_P99=$2
set -- $(measure "http://127.0.0.1:$NGINX_PORT$ROUTE")
N_RPS=$1 N_P99=$2
printf '%-16s %12s %10s\n' "" "requests/s" "p99 ms"
printf '%-16s %12.0f %10.2f\n' "platform-server" "$S_RPS" "$S_P99"
printf '%-16s %12.0f %10.2f\n' "nginx" "$N_RPS" "$N_P99"
awk -v s="$S_RPS" -v n="$N_RPS" -v sp="$S_P99" -v np="$N_P99" \
  'BEGIN { printf "ratio server/nginx: throughput %.2f, p99 latency %.2f\n", s / n, sp / np }'
