#!/usr/bin/env bash
# Checks that a program with the platform in itself exports exactly what the X11 desktop's
# module takes from the platform (demangled, sorted): a call missing would fail the module's
# load, one more would be exported for nothing.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 MODULE.so PROGRAM" >&2; exit 2; }
ours() { grep -F 'brisk::' | LC_ALL=C sort -u; }
if ! diff -u --label "${1##*/} (what it imports)" --label "${2##*/} (what it exports)" \
     <(nm -D --undefined-only --demangle "$1" | sed 's/^ *U //' | ours) \
     <(nm -D --defined-only --demangle "$2" | cut -d' ' -f3- | ours); then
  echo "${2##*/} does not export what ${1##*/} imports: see cmake/module_api.list" >&2
  exit 1
fi
