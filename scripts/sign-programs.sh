#!/usr/bin/env bash
# Signs drayko's program files so that update.exe accepts them: each file gets a detached CMS
# signature over its bytes appended, followed by the signature's length (8 bytes, big-endian) and
# the marker "DRAYKSIG". A file that is already signed is signed afresh.
#
#   sign-programs.sh --key KEY.pem --cert CERT.pem [--chain CA.pem] [--pass env:VAR|file:PATH]
#                    [--folder DIR] [FILE...]
#
# --folder signs every *.exe and *.so in DIR. --chain adds the CA certificates up to the root,
# which update.exe needs to check a publisher certificate issued by a CA.
set -euo pipefail

usage() {
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

key="" cert="" chain="" pass="" files=()
while (($#)); do
  case $1 in
    --key) key=$2; shift 2 ;;
    --cert) cert=$2; shift 2 ;;
    --chain) chain=$2; shift 2 ;;
    --pass) pass=$2; shift 2 ;;
    --folder)
      shopt -s nullglob
      files+=("$2"/*.exe "$2"/*.so)
      shopt -u nullglob
      shift 2 ;;
    -h|--help) usage ;;
    --*) echo "sign-programs: unknown option $1" >&2; usage ;;
    *) files+=("$1"); shift ;;
  esac
done
[[ -n $key && -n $cert ]] || usage
((${#files[@]})) || { echo "sign-programs: no files to sign" >&2; exit 2; }

readonly magic=DRAYKSIG
readonly magic_hex=$(printf %s "$magic" | od -An -tx1 | tr -d ' \n')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The size of the file without a signature appended earlier.
unsigned_size() {
  local file=$1 size tail_hex
  size=$(stat -c %s "$file")
  if ((size >= 16)); then
    tail_hex=$(tail -c 16 "$file" | od -An -tx1 | tr -d ' \n')
    if [[ ${tail_hex:16} == "$magic_hex" ]]; then
      echo $((size - 16 - 16#${tail_hex:0:16}))
      return
    fi
  fi
  echo "$size"
}

for file in "${files[@]}"; do
  [[ -f $file ]] || { echo "sign-programs: $file is not a file" >&2; exit 1; }
  head -c "$(unsigned_size "$file")" "$file" >"$work/content"
  openssl cms -sign -binary -md sha256 -nosmimecap -outform DER \
    -in "$work/content" -signer "$cert" -inkey "$key" \
    ${chain:+-certfile "$chain"} ${pass:+-passin "$pass"} -out "$work/signature"
  length=$(stat -c %s "$work/signature")
  {
    cat "$work/content" "$work/signature"
    printf "$(printf '%016x' "$length" | sed 's/../\\x&/g')"
    printf %s "$magic"
  } >"$file.signing"
  chmod --reference="$file" "$file.signing"
  mv -f "$file.signing" "$file"
  echo "signed $file"
done
