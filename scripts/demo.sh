#!/usr/bin/env bash
# The demo of a build: the stand-in platform server on the address the build was made for, with a
# data folder of its own and its log there, and the share widget's provider on the loopback
# address the build names for its script; then COMMAND (the client), printing the demo login and
# two operator commands before it. The stand-ins stop when COMMAND ends.
#   scripts/demo.sh BUILD_FOLDER COMMAND [ARGUMENTS...]
set -euo pipefail
build=$1
shift
scripts=$(dirname "$0")
server="$build/bin/platform-server"
setting() { sed -n "s|^$1:STRING=||p" "$build/CMakeCache.txt"; }
platform=$(setting DRAYKO_HOST)
listen=${platform#http://}
share=$(setting DRAYKO_SHARE_SCRIPT_URL)
data="${DRAYKO_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/drayko-server}"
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

# The request logs go to a file, so they do not scroll the account away; it holds the users'
# requests, so it is this user's only, as the rest of the data folder.
log="$data/server.log"
(umask 077 && : >>"$log")
chmod 600 "$log"
pids=()
# Waits until the address answers, as long as every stand-in runs.
answers() {
  for _ in $(seq 50); do
    curl -sf "$1" >/dev/null && return 0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || return 1; done
    sleep 0.1
  done
  return 1
}
trap 'kill "${pids[@]}" 2>/dev/null; wait "${pids[@]}" 2>/dev/null || true' EXIT
"$server" --listen "$listen" --data "$data" >>"$log" 2>&1 &
pids+=($!)
waiting=("$platform/api/get.user.session?callback=ready")
# A deployment's own provider answers for itself; a stand-in address on loopback is ours to serve.
if [[ "$share" =~ ^http://127\. ]]; then
  node "$scripts/share-site.mjs" "$share" "$platform" >>"$log" 2>&1 &
  pids+=($!)
  waiting+=("$share")
fi
for address in "${waiting[@]}"; do
  answers "$address" || { echo "demo: nothing answers at $address (is it in use? see $log)" >&2; exit 1; }
done

# An order that can move on: the first one waiting at status 2 (the tab separates the columns).
order=$("$server" order list --data "$data" | awk -F '\t' '$8 == 2 { print $1; exit }')
echo
echo "demo: stand-in platform server on $platform, data in $data, its log in $log"
echo "demo: operator commands, for example:"
echo "  $server order advance ${order:-ORDER_NO} --status 3 --data $data    (move an order on)"
echo "  $server payment confirm TRADE --data $data    (an online recharge paid: TRADE is the cashier page's trade number)"
echo "demo: demo shipper account (quit with the tray icon's 退出) —"
sed 's/^/  /' "$login_file"
"$@"
