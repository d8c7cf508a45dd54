#!/usr/bin/env bash
# Compares the symbols a shared library exports (nm -D --defined-only, demangled, sorted)
# with the checked-in list of its interface. A difference fails and is shown; when the
# change is meant, `tools/check-symbols.sh --write LIBRARY LIST` writes the new list.
set -euo pipefail
write=false
if [ "${1:-}" = "--write" ]; then
  write=true
  shift
fi
[ $# -eq 2 ] || { echo "usage: $0 [--write] LIBRARY.so LIST" >&2; exit 2; }
library=$1
list=$2
exported() { nm -D --defined-only --demangle "$library" | cut -d' ' -f3- | LC_ALL=C sort -u; }
if $write; then
  exported > "$list"
  echo "wrote $(wc -l < "$list") symbols of ${library##*/} to $list"
  exit 0
fi
if ! diff -u --label "$list (the interface)" --label "${library##*/} (the build)" \
     "$list" <(exported); then
  echo "${library##*/} exports other symbols than $list lists; if the change is meant," >&2
  echo "run: $0 --write $library $list" >&2
  exit 1
fi
