#!/usr/bin/env bash
# Installs what Tarsel needs to build, test and run on Debian 12. Quick when all is there already.
set -euo pipefail

packages=(
    qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libqt5x11extras5-dev
    libudev-dev pkg-config cmake g++ make ninja-build
    libbenchmark-dev clang libclang-rt-14-dev
    xvfb xauth fonts-wqy-zenhei qttranslations5-l10n
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
