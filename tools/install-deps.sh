#!/usr/bin/env bash
# Installs the Debian packages and the npm packages the build and the tests need.
# Safe to run again: apt-get skips what is present, npm ci restores the locked tree.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git ca-certificates ccache
  # back end libraries
  libspdlog-dev libfmt-dev nlohmann-json3-dev libsqlite3-dev libssl-dev uuid-dev libicu-dev
  libqpdf-dev qpdf zlib1g-dev libfreetype-dev libjpeg62-turbo-dev
  # web addresses: libcurl's URL parser, IDNA host names
  libcurl4-openssl-dev libidn2-dev
  # image decoding (its HEIF and ImageMagick modules come with it)
  libvips-dev
  # PDF engine build (wasm -> C)
  wabt
  # fonts the PDF engine substitutes for non-embedded Japanese fonts; with IPAex and BIZ UD, the faces
  # text edits embed where the Windows fonts of the font keys are missing
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk
  fonts-ipaexfont-gothic fonts-ipaexfont-mincho fonts-morisawa-bizud-gothic fonts-morisawa-bizud-mincho
  # CMaps for poppler (non-embedded Japanese fonts); a font with composite glyphs for the subsetter's tests
  poppler-data fonts-dejavu-core
  # desktop shell
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev
  # OCR of scanned pages (the tesseract CLI only for the OCR benchmark)
  libtesseract-dev libleptonica-dev tesseract-ocr-jpn tesseract-ocr-eng tesseract-ocr
  # tests
  libgtest-dev libgmock-dev libbenchmark-dev poppler-utils
  xvfb xauth dbus dbus-x11 webkit2gtk-driver xclip
  # the real pointer for the end-to-end tests (WebDriver's pointer does not move the one GDK reports)
  xdotool
  # benchmarks (vipsthumbnail: the peer of the desk thumbnails; mutool: the peer of the engine's rendering)
  img2pdf libvips-tools mupdf-tools
)
# Node.js with npm: this machine kind ships a nodejs package that carries npm itself
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=300 update
  apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}"
fi

# The npm project pins the PDF engine module (and later the front end).
if [ -f ui/package-lock.json ]; then
  if [ ! -d ui/node_modules ] || [ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]; then
    (cd ui && npm ci --no-audit --no-fund)
  fi
fi
