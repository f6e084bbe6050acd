#!/bin/sh
# Fails when an option that PROGRAM --help lists is missing from its manual page, so that the
# page keeps up with the program: check-manual.sh PROGRAM MANUAL.
set -eu
program=$1
manual=$2
help=$("$program" --help) || { echo "$program --help failed" >&2; exit 1; }
options=$(printf '%s\n' "$help" | sed -n 's/^ \{1,8\}\(-[A-Za-z0-9], \)\{0,1\}\(--[A-Za-z0-9-]*\).*/\2/p' |
  sort -u)
[ -n "$options" ] || { echo "no options found in $program --help" >&2; exit 1; }
missing=0
for option in $options; do
  # The page writes every hyphen as \-.
  escaped=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
  if ! grep -q -- "\\\\fB$escaped\\\\f\\|^\\.B $escaped\\( \\|\$\\)" "$manual"; then
    echo "$manual does not describe $option" >&2
    missing=1
  fi
done
exit "$missing"
