#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Renovex
# need. Idempotent and quiet: packages already present are left alone.
set -euo pipefail

pacotes=(
    build-essential binutils cmake ninja-build ccache pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libgmock-dev
    libacl1-dev
    fonts-dejavu-core
    xvfb xauth
)

faltam=()
for p in "${pacotes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltam+=("$p")
done
[ ${#faltam[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${faltam[@]}" >/dev/null
