#!/usr/bin/env bash
# Installs what is missing, builds everything and lays out the program folder
# build/bin (program, settings, demo database, browser files, report templates).
# VELMORA_WERROR=ON or OFF in the environment turns compiler warnings into
# errors or back; unset, the build folder keeps what it had (on when new).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

install_packages() {
  local wanted missing=()
  mapfile -t wanted < <(grep -v '^\s*#' scripts/apt-packages.txt | sed '/^\s*$/d')
  # Node.js may come with the machine; Debian's packages only where it is missing.
  command -v node >/dev/null || wanted+=(nodejs)
  command -v npm >/dev/null || wanted+=(npm)
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  if ((${#missing[@]})); then
    echo "== installing ${missing[*]}"
    local sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

install_npm() {
  if [ ! -d node_modules ] || [ package.json -nt node_modules/.package-lock.json ]; then
    echo "== npm install"
    npm install --no-audit --no-fund --loglevel=error
  fi
}

build() {
  echo "== building"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VELMORA_WERROR:+-DVELMORA_WERROR=$VELMORA_WERROR} >/dev/null
  cmake --build build -j"$(nproc)"
}

install_packages
install_npm
build
scripts/layout.sh "$root/build/bin"
