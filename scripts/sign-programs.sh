#!/usr/bin/env bash
# Signs drayko's program files so that update.exe accepts them: each file gets a detached CMS
# signature over its bytes appended, followed by the signature's length (8 bytes, big-endian) and
# the marker "DRAYKSIG". A file that is already signed is signed afresh.
#
#   sign-programs.sh --key KEY.pem --cert CERT.pem [--chain CA.pem] [--pass env:VAR|file:PATH]
#                    [--folder DIR] [--version-file update.ini] [FILE...]
#
# --folder signs every *.exe and *.so in DIR. --chain adds the CA certificates up to the root,
# which update.exe needs to check a publisher certificate issued by a CA. --version-file, once
# the programs are signed, gives each "FILEn" key of the version file a "FILEn_SHA256" key with
# the SHA-256 of the file it lists (found beside the version file under the last part of its
# path) and writes the version file's detached signature beside it, as update.ini.sig.
set -euo pipefail

usage() {
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

key="" cert="" chain="" pass="" version_file="" files=()
while (($#)); do
  case $1 in
    --key) key=$2; shift 2 ;;
    --cert) cert=$2; shift 2 ;;
    --chain) chain=$2; shift 2 ;;
    --pass) pass=$2; shift 2 ;;
    --version-file) version_file=$2; shift 2 ;;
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
((${#files[@]})) || [[ -n $version_file ]] || { echo "sign-programs: no files to sign" >&2; exit 2; }

readonly magic=DRAYKSIG
readonly magic_hex=$(printf %s "$magic" | od -An -tx1 | tr -d ' \n')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A detached CMS signature (DER) of $1 into $2.
sign() {
  openssl cms -sign -binary -md sha256 -nosmimecap -outform DER \
    -in "$1" -signer "$cert" -inkey "$key" \
    ${chain:+-certfile "$chain"} ${pass:+-passin "$pass"} -out "$2"
}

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
  sign "$work/content" "$work/signature"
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

# The version file with a fresh FILEn_SHA256 after each FILEn (older ones dropped), each line
# keeping its own line ending.
hashed_version_file() {
  local folder line ending name digest
  folder=$(dirname "$version_file")
  while IFS= read -r line || [[ -n $line ]]; do
    ending=""
    if [[ $line == *$'\r' ]]; then
      ending=$'\r'
      line=${line%$'\r'}
    fi
    [[ ${line,,} =~ ^[[:space:]]*file[0-9]+_sha256[[:space:]]*= ]] && continue
    printf '%s%s\n' "$line" "$ending"
    if [[ $line =~ ^[[:space:]]*([Ff][Ii][Ll][Ee][0-9]+)[[:space:]]*=[[:space:]]*(.*[^[:space:]]) ]]; then
      name=${BASH_REMATCH[2]##*/}
      if [[ -z $name || $name == . || $name == .. || ! -f $folder/$name ]]; then
        echo "sign-programs: $version_file lists ${BASH_REMATCH[2]}, but $folder/$name is no file" >&2
        return 1
      fi
      digest=$(sha256sum <"$folder/$name")
      printf '%s_SHA256=%s%s\n' "${BASH_REMATCH[1]}" "${digest%% *}" "$ending"
    fi
  done <"$version_file"
}

if [[ -n $version_file ]]; then
  [[ -f $version_file ]] || { echo "sign-programs: $version_file is not a file" >&2; exit 1; }
  hashed_version_file >"$work/version"
  sign "$work/version" "$work/version.sig"
  cat "$work/version" >"$version_file"
  mv -f "$work/version.sig" "$version_file.sig"
  echo "signed $version_file"
fi
