#!/usr/bin/env bash
# Makes a throw-away certificate authority and publishers for the updater's tests in DIR:
#   ca            the root the tests trust
#   publisher     "Drayko Test Publisher", code signing, issued by ca
#   second        "Second Test Publisher", code signing, issued by ca
#   impostor      the publisher's name, code signing, issued by other-ca (another root)
#   nocodesign    the publisher's name, issued by ca, but for e-mail protection only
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

leaf() {
  local name=$1 subject=$2 issuer=$3 usage=$4
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$name.key" \
    -out "$name.csr" -subj "$subject" 2>/dev/null
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' \
    "$usage" >"$name.ext"
  openssl x509 -req -in "$name.csr" -CA "$issuer.pem" -CAkey "$issuer.key" \
    -set_serial "$((RANDOM * 32768 + RANDOM))" -days 30 -extfile "$name.ext" -out "$name.pem" \
    2>/dev/null
}

root ca "Drayko Test Root"
root other-ca "Other Test Root"
leaf publisher "$publisher_subject" ca codeSigning
leaf second "/O=Drayko Test/CN=Second Test Publisher" ca codeSigning
leaf impostor "$publisher_subject" other-ca codeSigning
leaf nocodesign "$publisher_subject" ca emailProtection
