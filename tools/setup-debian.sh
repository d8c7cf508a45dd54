#!/usr/bin/env bash
# Installs what Brisklane needs to build, test and talk to real peers on Debian.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev lrzsz socat ser2net python3 python3-xmodem
          # the X11 desktop (XCB, cairo, pango) and its tests (Xvfb, XTest, a font)
          libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev libcairo2-dev libpango1.0-dev
          xvfb fonts-dejavu-core
          # a C client built with X11's and glib's headers beside the library's
          libx11-dev libglib2.0-dev
          # the fuzz harnesses (libFuzzer)
          clang libclang-rt-14-dev
          # peers of the interop tests: terminals, Kermit, a real boot loader in an emulator
          picocom tio ckermit u-boot-qemu qemu-system-arm
          # the X11 tests under a window manager, and reading the windows' properties
          openbox x11-utils
          # the package check: a brisk whose run path a packager stripped
          chrpath)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
