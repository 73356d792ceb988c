#!/bin/sh
# Load benchmark of the stand-in platform server (not a test): requests per second and p99
# latency at 64 connections on loopback of a catalogue route (the province list) and of a
# signed-in route that reads the store (the session check), each beside nginx serving the very
# same reply bytes as a static file. Prints both and the ratios.
#
#   bench/server/run.sh [path/to/platform-server]
#
# Needs wrk and nginx (Debian packages wrk, nginx). Use a build without sanitizers for figures
# worth comparing. DURATION (seconds, default 10) and CONNECTIONS (default 64) can be set.
set -eu

SERVER=${1:-build/bin/platform-server}
DURATION=${DURATION:-10}
CONNECTIONS=${CONNECTIONS:-64}
CATALOGUE_ROUTE="/assitantapi/get.province.list.jsonp?callback=cb"
SESSION_ROUTE="/api/get.user.session?callback=cb"
MOBILE=13900000001
PASSWORD=bench-password-1

for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || { echo "missing $tool (apt-get install $tool)" >&2; exit 1; }
done
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$SERVER" ] || { echo "no server binary at $SERVER" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/drayko-bench-XXXXXX")
SERVER_PID=""
NGINX_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
  if [ -n "$NGINX_PID" ]; then kill "$NGINX_PID" 2>/dev/null || true; wait "$NGINX_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# A user to sign in with, added by the operator command before the server starts.
printf '%s\n' "$PASSWORD" | "$SERVER" user add --mobile "$MOBILE" --password - --name Bench --company Bench \
  --certified --data "$WORK/data" >/dev/null

# Free loopback port: ask the kernel through the server itself (port 0), read it back.
"$SERVER" --listen 127.0.0.1:0 --data "$WORK/data" >"$WORK/server.out" 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 1 100); do
  grep -q 'listening on' "$WORK/server.out" 2>/dev/null && break
  sleep 0.1
done
SERVER_PORT=$(sed -n 's/.*http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$WORK/server.out")
[ -n "$SERVER_PORT" ] || { echo "server did not start" >&2; cat "$WORK/server.log" >&2; exit 1; }

BASE="http://127.0.0.1:$SERVER_PORT"

COOKIE=$(python3 "$(dirname "$0")/signin.py" "$BASE" "$MOBILE" "$PASSWORD")

# The same bytes for nginx, as static files at the same paths.
mkdir -p "$WORK/www/assitantapi" "$WORK/www/api" "$WORK/nginx"
curl -s "$BASE$CATALOGUE_ROUTE" >"$WORK/www/assitantapi/get.province.list.jsonp"
curl -s -H "Cookie: $COOKIE" "$BASE$SESSION_ROUTE" >"$WORK/www/api/get.user.session"
grep -q '"returnCode":1' "$WORK/www/api/get.user.session" || { echo "session check not signed in" >&2; exit 1; }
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
"$NGINX" -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" >/dev/null 2>&1 &
NGINX_PID=$!
sleep 0.5
curl -s "http://127.0.0.1:$NGINX_PORT$CATALOGUE_ROUTE" | cmp -s - "$WORK/www/assitantapi/get.province.list.jsonp" ||
  { echo "nginx does not serve the same bytes" >&2; exit 1; }

# Runs wrk against a URL (with the session cookie) after a short warm-up; prints
# "requests_per_second p99_ms".
measure() {
  wrk -t2 -c"$CONNECTIONS" -d2s -H "Cookie: $COOKIE" "$1" >/dev/null
  wrk -t2 -c"$CONNECTIONS" -d"${DURATION}s" --latency -H "Cookie: $COOKIE" "$1" >"$WORK/wrk.out"
  rps=$(awk '/^Requests\/sec:/ {print $2}' "$WORK/wrk.out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; print v}' "$WORK/wrk.out")
  errors=$(awk '/Non-2xx|Socket errors/ {print}' "$WORK/wrk.out")
  [ -z "$errors" ] || echo "  wrk reported: $errors" >&2
  echo "$rps $p99"
}

# Prints the figures of one route: server and nginx side by side, and their ratios.
compare() {
  route=$1 file=$2
  echo "route $route ($(wc -c <"$WORK/www/$file") bytes), $CONNECTIONS connections, ${DURATION}s, $(nproc) CPUs shared by server and load"
  set -- $(measure "$BASE$route")
  s_rps=$1 s_p99=$2
  set -- $(measure "http://127.0.0.1:$NGINX_PORT$route")
  n_rps=$1 n_p99=$2
  printf '%-16s %12s %10s\n' "" "requests/s" "p99 ms"
  printf '%-16s %12.0f %10.2f\n' "platform-server" "$s_rps" "$s_p99"
  printf '%-16s %12.0f %10.2f\n' "nginx" "$n_rps" "$n_p99"
  awk -v s="$s_rps" -v n="$n_rps" -v sp="$s_p99" -v np="$n_p99" \
    'BEGIN { printf "ratio server/nginx: throughput %.2f, p99 latency %.2f\n", s / n, sp / np }'
}

compare "$CATALOGUE_ROUTE" assitantapi/get.province.list.jsonp
echo
compare "$SESSION_ROUTE" api/get.user.session
