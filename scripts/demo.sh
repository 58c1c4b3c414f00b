#!/usr/bin/env bash
# Starts the wizard on the embedded defaults: a sandbox registry and settings
# folder under build/demo, and a company database "Matriz" (company 1) opened
# by the embedded Firebird engine, so a demonstration never touches the
# user's own settings. Without a display it runs on a virtual X server.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
demo="$raiz/build/demo"
export ORVANTA_REGISTRY_DIR="$demo/registro"
export XDG_CONFIG_HOME="$demo/config"
mkdir -p "$ORVANTA_REGISTRY_DIR" "$XDG_CONFIG_HOME/orvanta"

banco="$demo/EMPRESA.FDB"
if [ ! -f "$banco" ]; then
    mkdir -p "$demo/trava"
    FIREBIRD_LOCK="$demo/trava" isql-fb -q -i /dev/stdin <<SQL
CREATE DATABASE '$banco' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1252;
CREATE TABLE ACESSOS (USUARIO VARCHAR(30), MAQUINA VARCHAR(60), PROGRAMA INTEGER, EMPRESA CHAR(10), DATA TIMESTAMP);
CREATE TABLE VERSOES (SISTEMA INTEGER NOT NULL PRIMARY KEY, VERSAO INTEGER, SISVER VARCHAR(20), STATUS INTEGER);
COMMIT;
SQL
fi

conexoes="$XDG_CONFIG_HOME/orvanta/FDConnectionDefs.ini"
if [ ! -f "$conexoes" ]; then
    printf '[Matriz]\r\nDriverID=FB\r\nDatabase=%s\r\nUser_Name=SYSDBA\r\nEmpresa=1\r\n' "$banco" > "$conexoes"
    chmod 600 "$conexoes"
    "$raiz/build/bin/renovex-reg" add 'HKCU\Software\Orvanta\Config' /v Connections /d "$conexoes" /f >/dev/null
    "$raiz/build/bin/renovex-reg" add 'HKCU\Software\Orvanta\Renovex' /v BD /d Matriz /f >/dev/null
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    exec xvfb-run -a "$raiz/build/bin/renovex" "$@"
fi
exec "$raiz/build/bin/renovex" "$@"
