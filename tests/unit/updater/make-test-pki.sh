#!/usr/bin/env bash
# Makes a throw-away certificate authority and publishers for the updater's tests in DIR:
#   ca            the root the tests trust, valid from 1000 days ago to 30 days ahead
#   publisher     "Drayko Test Publisher", code signing, issued by ca
#   second        "Second Test Publisher", code signing, issued by ca
#   impostor      the publisher's name, code signing, issued by other-ca (another root)
#   nocodesign    the publisher's name, issued by ca, but for e-mail protection only
#   expired       the publisher's name, code signing, issued by ca, valid from 400 to 100 days ago
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"

readonly publisher_subject="/O=Drayko Test/CN=Drayko Test Publisher"

root() {
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" \
    -out "$1.pem" -days 30 -subj "/O=Drayko Test/CN=$2" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    2>/dev/null
}

request() {
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" \
    -out "$1.csr" -subj "$2" 2>/dev/null
}

leaf_extensions() {
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$1"
}

leaf() {
  local name=$1 subject=$2 issuer=$3 usage=$4
  request "$name" "$subject"
  leaf_extensions "$usage" >"$name.ext"
  openssl x509 -req -in "$name.csr" -CA "$issuer.pem" -CAkey "$issuer.key" \
    -set_serial "$((RANDOM * 32768 + RANDOM))" -days 30 -extfile "$name.ext" -out "$name.pem" \
    2>/dev/null
}

# Certificates with dates in the past: `openssl ca` is the command that sets both dates.
days_ago() { date -u -d "$1 days ago" +%Y%m%d%H%M%SZ; }
mkdir -p issued
: >index.txt
cat >ca.cnf <<'CONF'
[ca]
default_ca = test_ca
[test_ca]
database = index.txt
new_certs_dir = issued
rand_serial = yes
default_md = sha256
policy = any_name
unique_subject = no
[any_name]
organizationName = optional
commonName = supplied
CONF
dated() {
  local name=$1 from=$2 to=$3
  shift 3
  openssl ca -batch -notext -config ca.cnf -in "$name.csr" -out "$name.pem" \
    -startdate "$(days_ago "$from")" -enddate "$(days_ago "$to")" -extfile "$name.ext" "$@" \
    2>/dev/null
}

request ca "/O=Drayko Test/CN=Drayko Test Root"
printf 'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n' >ca.ext
dated ca 1000 -30 -selfsign -keyfile ca.key
root other-ca "Other Test Root"
leaf publisher "$publisher_subject" ca codeSigning
leaf second "/O=Drayko Test/CN=Second Test Publisher" ca codeSigning
leaf impostor "$publisher_subject" other-ca codeSigning
leaf nocodesign "$publisher_subject" ca emailProtection
request expired "$publisher_subject"
leaf_extensions codeSigning >expired.ext
dated expired 400 100 -cert ca.pem -keyfile ca.key
