#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Renovex
# need. Idempotent and quiet: packages already present are left alone.
set -euo pipefail

pacotes=(
    build-essential binutils cmake ninja-build ccache pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libgmock-dev
    libacl1-dev
    dbus-daemon
    libnss3-dev libnss3-tools softhsm2
    libxml2 libxml2-dev xmlsec1 libexpat1-dev
    libcurl4-openssl-dev libproxy-dev libpsl-dev libssl-dev openssl
    libcpp-httplib-dev libmicrohttpd-dev tinyproxy
    zlib1g-dev libbrotli-dev curl
    libzip-dev zip unzip p7zip-full libbz2-dev liblzma-dev libzstd-dev zstd bsdiff libdivsufsort-dev nettle-dev libisal-dev python3
    firebird-dev firebird3.0-server-core firebird3.0-server firebird3.0-utils
    locales libc-l10n
    fonts-dejavu-core adwaita-icon-theme
    xvfb xauth
    fonts-wine qt6-qpa-plugins
    help2man librsvg2-bin dpkg-dev lintian desktop-file-utils appstream systemd man-db adduser
)

faltam=()
for p in "${pacotes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltam+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if [ ${#faltam[@]} -gt 0 ]; then
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq "${faltam[@]}" >/dev/null
fi

# The tests start nginx themselves, on a free port with a configuration of
# their own. Debian's package starts a system service on port 80 when it is
# installed, which fails where that port is taken or no init system runs, and
# a failed start fails the installation: keep the service from starting while
# the package goes in (policy-rc.d answering 101 is Debian's way to say so).
if ! dpkg-query -W -f='${Status}' nginx 2>/dev/null | grep -q 'install ok installed'; then
    politica=/usr/sbin/policy-rc.d
    if [ ! -e "$politica" ]; then
        printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$politica" >/dev/null
        "${sudo_cmd[@]}" chmod 0755 "$politica"
        trap '"${sudo_cmd[@]}" rm -f "$politica"' EXIT
    fi
    [ ${#faltam[@]} -gt 0 ] || "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq nginx >/dev/null
fi

# The system's error messages are shown in Portuguese when the C library has
# the pt_BR locale; generate it once.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(pt_BR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^pt_BR\.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
fi
