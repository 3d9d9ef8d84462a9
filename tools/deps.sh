#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing. Idempotent: nothing is fetched when everything is there.
# ccache: CMake compiles through it when it is there, so a rebuild, and the
# sanitizer build after a change, recompile only what changed.
#   tools/deps.sh          build, test and demo packages
#   tools/deps.sh --peers  also the peer programs that judge our file formats
set -euo pipefail

pkgs=(
  cmake ninja-build g++ pkg-config python3 ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  libcairo2-dev libfontconfig-dev libfreetype-dev libpng-dev libgdk-pixbuf-2.0-dev
  fonts-liberation fonts-dejavu-core fonts-wine
  unixodbc-dev unixodbc libsqliteodbc
  libicu-dev
  poppler-utils python3-pil
  clang-format
  bison
)
peers=(gnumeric python3-xlrd python3-dbfread libfreexl-dev libwps-tools libreoffice-calc-nogui libreoffice-base-drivers libreoffice-writer-nogui)

if [ "${1:-}" = "--peers" ]; then
  pkgs+=("${peers[@]}")
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Cannot install packages as this user. Run:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
