#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quorim needs.
# Idempotent: packages already present are not touched, apt-get update runs at most once.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev pkg-config
  # fit library (ODRPACK inside SciPy, embedded interpreter)
  python3-scipy python3-numpy libpython3.11-dev pybind11-dev
  # plotting kit
  libgtk-3-dev libcairo2-dev libtiff-dev libgif-dev zlib1g-dev
  libhersheyfont-dev hershey-fonts-data fonts-urw-base35 fonts-liberation fontconfig
  # tests: window tests, real readers of the plot files, fuzzing
  xvfb xdotool imagemagick ghostscript poppler-utils librsvg2-bin hp2xx libwmf-bin
  libtiff-tools python3-pil default-jdk-headless clang libclang-rt-14-dev
  xauth x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
