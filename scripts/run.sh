#!/usr/bin/env bash
# Sets up, builds and runs the product: the stand-in platform server on loopback with a data
# folder of its own, and the client pointed at it. The server stops when the client ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The product as shipped: no sanitizers, whatever an earlier configure of build/ asked for.
scripts/build.sh build -DDRAYKO_SANITIZE=OFF
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display found (DISPLAY is not set). drayko is a desktop program: start it from a graphical session." >&2
  exit 1
fi

server=build/bin/platform-server
data="${DRAYKO_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/drayko-server}"
listen=$(sed -n 's/^DRAYKO_HOST:STRING=http:\/\///p' build/CMakeCache.txt)
mkdir -p "$data"
chmod 700 "$data"

# A demo shipper, made once with a password of its own, kept readable by this user only; its
# company gets wallet credit and a handful of orders spread over the statuses, so the account
# centre, the wallet and the order life have something to show on the first day.
login_file="$data/demo-login.txt"
company=深圳演示贸易有限公司
if [[ ! -s "$login_file" ]]; then
  password=$(head -c 12 /dev/urandom | base64 | tr -d '/+=' | cut -c1-12)
  printf '%s\n' "$password" | "$server" user add --mobile 13800138000 --name 演示用户 \
    --company "$company" --certified --regtype 1001 --roles 11 --data "$data" >/dev/null
  "$server" wallet credit --company "$company" --amount 20000 --note 演示充值 --data "$data" >/dev/null
  "$server" fill orders --mobile 13800138000 --count 8 --data "$data" >/dev/null
  (umask 077 && printf 'mobile: 13800138000\npassword: %s\n' "$password" > "$login_file")
fi

# The server's request log goes to a file, so it does not scroll the account away.
log="$data/server.log"
"$server" --listen "$listen" --data "$data" >>"$log" 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -sf "http://$listen/api/get.user.session?callback=ready" >/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { echo "run: the stand-in server did not start (is $listen in use? see $log)" >&2; exit 1; }
  sleep 0.1
done

# An order that can move on: the first one waiting at status 2 (the tab separates the columns).
order=$("$server" order list --data "$data" | awk -F '\t' '$8 == 2 { print $1; exit }')
echo
echo "run: stand-in platform server on http://$listen, data in $data, its log in $log"
echo "run: operator commands, for example:"
echo "  $server order advance ${order:-ORDER_NO} --status 3 --data $data    (move an order on)"
echo "  $server payment confirm TRADE --data $data    (an online recharge paid: TRADE is the cashier page's trade number)"
echo "run: demo shipper account (quit with the tray icon's 退出) —"
sed 's/^/  /' "$login_file"
build/bin/drayko.exe
