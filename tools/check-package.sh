#!/usr/bin/env bash
# Checks what a client of the package gets, on a build folder that is built already
# (default: build): every public header compiles alone as C11 (and every header as C++20),
# the C examples run, the install holds versioned libraries and a brisk that runs from the
# prefix, and a consumer project builds against the install with find_package(Brisklane)
# and with pkg-config, in C and in C++, and runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step() { echo "== $*"; }

step "public headers: each alone in a C11 and a C++20 translation unit"
# (the typedef keeps a header of macros alone, export.h, from being an empty unit)
for header in include/brisklane/*.h; do
  printf '#include <brisklane/%s>\ntypedef int translation_unit_not_empty;\n' "${header##*/}" |
    gcc -std=c11 -Wall -Wextra -Wpedantic -Werror -Iinclude -x c -fsyntax-only - ||
    { echo "not plain C11: $header"; exit 1; }
done
for header in include/brisklane/*.h include/brisklane/*.hpp; do
  echo "#include <brisklane/${header##*/}>" |
    g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror -Iinclude -x c++ -fsyntax-only - ||
    { echo "not C++20: $header"; exit 1; }
done

step "the README's client is examples/arrival_client.c"
sed -n '/<!-- client-example -->/,/^```$/p' README.md | sed '1,2d;$d' |
  diff - examples/arrival_client.c

step "the C examples"
ctest --test-dir "$build" -L examples --output-on-failure -j5

step "install"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null
libdir=$(dirname "$(find "$prefix" -name libbrisklane.so -print -quit)")
version=$(sed -n 's/^Version: //p' "$libdir/pkgconfig/brisklane.pc")
major=${version%%.*}
for library in libbrisklane libbrisk_platform; do
  readelf -d "$libdir/$library.so" | grep -F "Library soname: [$library.so.$major]" ||
    { echo "$library.so has no SONAME $library.so.$major"; exit 1; }
  [ -f "$libdir/$library.so.$version" ] || { echo "no $library.so.$version"; exit 1; }
done
test -f "$prefix/share/man/man1/brisk.1"
test -f "$prefix/include/brisklane/serial.h"
"$prefix/bin/brisk" --help > /dev/null
[ "$("$prefix/bin/brisk" --version)" = "brisk $version" ]
echo "brisk $version runs from the prefix"
if ldd "$prefix/bin/brisk" | grep -E 'libxcb|libcairo|libpango|libglib'; then
  echo "brisk links an X11 library on the console"; exit 1
fi
if [ -f build/brisklane/x11_desktop.so ] || [ -f "$build/brisklane/x11_desktop.so" ]; then
  test -f "$libdir/brisklane/x11_desktop.so" || { echo "no X11 desktop module installed"; exit 1; }
  # Without a display the module, once loaded, says so; a module not found would say that.
  DISPLAY= BRISK_DESKTOP=x11 "$prefix/bin/brisk" demo --help 2>&1 >/dev/null | grep -F "no X display" ||
    { echo "the installed brisk does not load the X11 desktop module"; exit 1; }
  echo "the X11 desktop module loads from the prefix"
  # Distributions' packaging strips run paths: brisk then finds the module by the layout.
  chrpath -d "$prefix/bin/brisk" > /dev/null
  ! readelf -d "$prefix/bin/brisk" | grep -E 'RUNPATH|RPATH' > /dev/null
  DISPLAY= BRISK_DESKTOP=x11 "$prefix/bin/brisk" demo --help 2>&1 >/dev/null | grep -F "no X display" ||
    { echo "brisk without its run path does not load the X11 desktop module"; exit 1; }
  echo "the X11 desktop module loads from the prefix without brisk's run path"
fi

step "a consumer with find_package(Brisklane)"
cmake -S tools/consumer -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$work/consumer" > /dev/null
BRISK_COM1=sim:echo "$work/consumer/consumer_c"
"$work/consumer/consumer_cpp"

step "a consumer with pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
read -ra flags <<< "$(pkg-config --cflags --libs brisklane)"
rpath=-Wl,-rpath,$(pkg-config --variable=libdir brisklane)
gcc -std=c11 -Wall -Wextra -Werror tools/consumer/consumer.c "${flags[@]}" "$rpath" \
  -o "$work/pc_c"
g++ -std=c++20 -Wall -Wextra -Werror tools/consumer/consumer.cpp "${flags[@]}" "$rpath" \
  -o "$work/pc_cpp"
BRISK_COM1=sim:echo "$work/pc_c"
"$work/pc_cpp"

echo "package checks passed"
