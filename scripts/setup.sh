#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pelora need.
# Only missing packages are installed; apt-get update runs only then.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config clang-format
  # codec libraries
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libtiff-dev zlib1g-dev
  # user interface
  qt6-base-dev libgl-dev
  # metafile text drawn without a display: the offscreen platform and fonts
  qt6-qpa-plugins fonts-dejavu-core
  # tests, benchmarks and fuzzing
  libgtest-dev libbenchmark-dev clang libclang-rt-dev
  # reference thumbnailers the thumbnail benchmark compares with
  libvips-tools python3-pil
  # independent encoders and decoders the tests compare with
  imagemagick netpbm libtiff-tools libjpeg-turbo-progs
  # the viewer's test under a virtual X server
  xvfb xauth x11-utils xdotool xclip
  # File Associations sets the default application with xdg-mime
  xdg-utils
  # printed PDF files read back (pdfinfo, pdftoppm)
  poppler-utils
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
