#!/usr/bin/env bash
# Signs an update package for the program's package update: writes PACKAGE.sig, the detached
# Ed25519 signature of the zip, to be published beside it. The program checks it against the
# public key built into it (admin/core/SelfUpdate.cpp) before it reads anything from the zip.
#
#   scripts/sign-update.sh PRIVATE_KEY.pem PACKAGE.zip
#
# The private key never enters the repository. A new key pair:
#   openssl genpkey -algorithm ed25519 -out update-signing-key.pem
#   openssl pkey -in update-signing-key.pem -pubout -outform DER | tail -c 32 | xxd -p -c 64
# (the second line prints the public key to build in).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 PRIVATE_KEY.pem PACKAGE.zip" >&2; exit 2; }
key=$1
package=$2
openssl pkeyutl -sign -rawin -inkey "$key" -in "$package" -out "$package.sig"
# Check it as the program will.
openssl pkey -in "$key" -pubout -out "$package.pub.tmp"
trap 'rm -f "$package.pub.tmp"' EXIT
openssl pkeyutl -verify -rawin -pubin -inkey "$package.pub.tmp" -in "$package" \
    -sigfile "$package.sig" >/dev/null
echo "signed: $package.sig"
