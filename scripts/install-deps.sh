#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the fuzzers and the demo need: one line
# per step, apt-get's own output in a log (its path is printed).
set -euo pipefail
# shellcheck source=apt-packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt-packages.sh"
packages=(
  build-essential cmake ninja-build pkg-config
  libxml2-dev libxml2-utils
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-dbfread python3-dbf
  qt6-base-dev qt6-translations-l10n xvfb x11-utils xdotool
  clang libclang-rt-14-dev clang-tidy
)
th_install_packages compilacion "${packages[@]}"
