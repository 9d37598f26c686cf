#!/usr/bin/env bash
# Makes the local stack's secrets under devstack/.secrets (never committed):
#   tls/       a local certificate authority and a server certificate for localhost/127.0.0.1
#   minisign/  the update signing key pair (no password) and pubkey.txt, the update key for dev builds
# (The releases the update endpoint serves are real packages: `make releases` builds and signs them.)
# It puts the CA into the running user's Chromium NSS db when certutil exists, and as root into
# the system trust store. Run it as the user who works in the checkout (the keys must stay
# readable to them); `setup-secrets.sh --system-trust`, as root, only does the trust store.
# Safe to run again: what exists and is still valid is kept.
set -euo pipefail

DEVSTACK_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECRETS="$DEVSTACK_DIR/.secrets"
TLS="$SECRETS/tls"
SIGN="$SECRETS/minisign"

say() { echo "setup-secrets: $*"; }

trust_in_system_store() {
  # Named after the CA itself: several checkouts on one machine each keep their CA trusted
  # (each is limited to this machine's names) instead of replacing one another's.
  local system_ca
  system_ca="/usr/local/share/ca-certificates/tovira-devstack-ca-$(openssl x509 -in "$TLS/ca.crt" -noout -fingerprint -sha256 | tr -d ':' | sed 's/.*=//' | cut -c1-16).crt"
  if ! cmp -s "$TLS/ca.crt" "$system_ca"; then
    say "installing the CA into the system trust store"
    install -m 644 "$TLS/ca.crt" "$system_ca"
    update-ca-certificates >/dev/null 2>&1
  fi
}

if [[ "${1:-}" == "--system-trust" ]]; then
  [[ -s "$TLS/ca.crt" ]] || { echo "setup-secrets: no CA yet: run it without --system-trust first" >&2; exit 1; }
  trust_in_system_store
  exit 0
fi

for tool in openssl minisign; do
  command -v "$tool" >/dev/null || { echo "setup-secrets: $tool is not installed" >&2; exit 1; }
done

umask 077
mkdir -p "$TLS" "$SIGN"

make_ca() {
  say "creating the local certificate authority"
  openssl ecparam -name prime256v1 -genkey -noout -out "$TLS/ca.key"
  # Name constraints keep this CA from vouching for anything but the local machine,
  # even though it sits in the system trust store.
  openssl req -x509 -new -key "$TLS/ca.key" -sha256 -days 3650 -out "$TLS/ca.crt" \
    -subj "/O=Tovira devstack/CN=Tovira devstack local CA" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "nameConstraints=critical,permitted;DNS:localhost,permitted;IP:127.0.0.0/255.0.0.0,permitted;IP:::1/ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"
  rm -f "$TLS/server.crt"
}

server_cert_ok() {
  [[ -s "$TLS/server.crt" && -s "$TLS/server.key" ]] \
    && openssl verify -CAfile "$TLS/ca.crt" "$TLS/server.crt" >/dev/null 2>&1 \
    && openssl x509 -in "$TLS/server.crt" -noout -checkend $((30 * 86400)) >/dev/null
}

make_server_cert() {
  say "creating the server certificate for localhost and 127.0.0.1"
  openssl ecparam -name prime256v1 -genkey -noout -out "$TLS/server.key"
  openssl req -new -key "$TLS/server.key" -subj "/O=Tovira devstack/CN=localhost" -out "$TLS/server.csr"
  cat >"$TLS/server.ext" <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
EXT
  openssl x509 -req -in "$TLS/server.csr" -CA "$TLS/ca.crt" -CAkey "$TLS/ca.key" -CAcreateserial \
    -days 397 -sha256 -extfile "$TLS/server.ext" -out "$TLS/server.crt" 2>/dev/null
  rm -f "$TLS/server.csr" "$TLS/server.ext"
}

[[ -s "$TLS/ca.key" && -s "$TLS/ca.crt" ]] && openssl x509 -in "$TLS/ca.crt" -noout -checkend $((60 * 86400)) >/dev/null || make_ca
server_cert_ok || make_server_cert
chmod 644 "$TLS/ca.crt" "$TLS/server.crt"

if [[ ! -s "$SIGN/tovira-update.key" || ! -s "$SIGN/tovira-update.pub" ]]; then
  say "creating the update signing key pair"
  rm -f "$SIGN/tovira-update.key" "$SIGN/tovira-update.pub"
  minisign -G -W -p "$SIGN/tovira-update.pub" -s "$SIGN/tovira-update.key" >/dev/null
fi
sed -n 2p "$SIGN/tovira-update.pub" >"$SIGN/pubkey.txt"
chmod 644 "$SIGN/tovira-update.pub" "$SIGN/pubkey.txt"

chmod 755 "$SECRETS" "$TLS" "$SIGN"
rm -rf "$SECRETS/update"  # the stand-in installers of earlier versions of this script

if command -v certutil >/dev/null; then
  nssdb="$HOME/.pki/nssdb"
  mkdir -p "$nssdb"
  [[ -f "$nssdb/cert9.db" ]] || certutil -N -d "sql:$nssdb" --empty-password
  certutil -D -d "sql:$nssdb" -n "Tovira devstack CA" >/dev/null 2>&1 || true
  certutil -A -d "sql:$nssdb" -n "Tovira devstack CA" -t "C,," -i "$TLS/ca.crt"
fi
if [[ "$(id -u)" == 0 ]]; then
  trust_in_system_store
else
  say "not root: the CA goes into the system trust store with: sudo $0 --system-trust"
fi

say "done (update key: $SIGN/pubkey.txt)"
