#!/bin/sh
# Stands in for the system's package installer, as the default handler of .deb files in the
# host's test home: keeps a copy of what the host handed over and checks its signature with
# minisign against the signature the update endpoint published. Records one line per hand-off:
#   <verified|refused> <path handed over>
set -u
dir="${TOVIRA_CAPTURE_DIR:?}"
n=$(find "$dir" -name 'handed-*' | wc -l)
cp "$1" "$dir/handed-$n.deb"
if minisign -V -q -P "${TOVIRA_CAPTURE_PUBKEY:?}" -m "$1" -x "${TOVIRA_CAPTURE_SIGNATURE:?}" >/dev/null 2>&1
then status=verified
else status=refused
fi
printf '%s %s\n' "$status" "$1" >>"$dir/handled.txt"
