#!/bin/bash
# Writes the public root authorities the program trusts for its own TLS connections (chat,
# alerts, RTMPS) from Debian's ca-certificates bundle into a source file that is committed: the
# program never reads the system's store at run time. Run again to take a newer bundle.
set -euo pipefail
origen=${1:-/etc/ssl/certs/ca-certificates.crt}
destino="$(dirname "$0")/../src/plataforma/linux/raices_publicas.inc"
{
  echo "// Made by scripts/raices_publicas.sh from Debian's ca-certificates; do not edit."
  echo "// $(grep -c 'BEGIN CERTIFICATE' "$origen") root authorities."
  # One raw literal per certificate keeps every literal short.
  awk '/-----BEGIN CERTIFICATE-----/{printf "R\"PEM(%s\n", $0; next}
       /-----END CERTIFICATE-----/{printf "%s\n)PEM\"\n", $0; next}
       /^[A-Za-z0-9+\/=]+$/{print}' "$origen"
} > "$destino"
