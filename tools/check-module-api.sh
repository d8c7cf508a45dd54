#!/usr/bin/env bash
# Checks what a program with the platform in itself exports for the X11 desktop's module
# (demangled): every platform symbol the module imports (one missing fails the module's
# load), and nothing of ours beyond them but the Desktop base class's vtable and type, which
# the module imports or not as the compiler inlined its constructor (the build type).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 MODULE.so PROGRAM" >&2; exit 2; }
ours() { grep -F 'brisk::' | LC_ALL=C sort -u; }
imports=$(nm -D --undefined-only --demangle "$1" | sed 's/^ *U //' | ours)
exports=$(nm -D --defined-only --demangle "$2" | cut -d' ' -f3- | ours)
missing=$(LC_ALL=C comm -23 <(echo "$imports") <(echo "$exports"))
extra=$(LC_ALL=C comm -13 <(echo "$imports") <(echo "$exports") |
  grep -vxE '(vtable|typeinfo) for brisk::Desktop' || true)
if [ -n "$missing" ] || [ -n "$extra" ]; then
  [ -z "$missing" ] || printf '%s imports, %s does not export:\n%s\n' "${1##*/}" "${2##*/}" "$missing" >&2
  [ -z "$extra" ] || printf '%s exports for nothing:\n%s\n' "${2##*/}" "$extra" >&2
  echo "see cmake/module_api.list" >&2
  exit 1
fi
