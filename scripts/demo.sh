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

# Three installed systems, set back to their old versions on every run so
# that each run shows a whole update: small programs of ours that, started
# with "/ATAUTO=", convert the demo database (their row of VERSOES gets the
# new revision and status 1). What each copy stands for is a line at its end.
bin="$raiz/build/bin"
base="$demo/Sistemas"
pacotes="$demo/pacotes"
rm -rf "$base" "$pacotes"
mkdir -p "$base" "$pacotes" "$demo/novos/Relatorios"

# The demo's maker key, made once and kept; its public half is pinned in the
# sandbox's machine store, so the wizard installs only what this key signed.
chaves="$demo/chaves"
if [ ! -f "$chaves/chave-privada.pem" ]; then
    rm -rf "$chaves"
    mkdir -m 700 -p "$chaves"
    "$bin/renovex-pacote" --gera-chave "$chaves" >/dev/null
fi
"$bin/renovex-reg" add 'HKLM\Software\Orvanta\Renovex' /v ChavesPublicas /t REG_MULTI_SZ \
    /d "$(cat "$chaves/chave-publica.txt")" /f >/dev/null
programa() { # SIGLA REVISAO DESTINO
    { cat "$bin/renovex-conversor-teste"; printf '\n#renovex-conversor:%s:%s:0\n' "$1" "$2"; } > "$3"
    chmod 755 "$3"
}
sql="DELETE FROM VERSOES;"
numero=0
for sistema in "KTR 120 121 5.3.0.1" "BQ 30 31 2.1.0.7" "DW 12 13 1.4.2.0"; do
    read -r sigla antiga nova versao <<<"$sistema"
    numero=$((numero + 1))
    mkdir -p "$base/$sigla"
    programa "$sigla" "$antiga" "$base/$sigla/$sigla.EXE"
    "$bin/renovex-reg" add "HKCU\\Software\\Orvanta\\$sigla" /ve /d "$base/$sigla" /f >/dev/null
    sql="$sql INSERT INTO VERSOES VALUES ($numero, $antiga, '1.0.0.0', 0);"
    programa "$sigla" "$nova" "$demo/novos/$sigla"
    relatorios=()
    if [ "$sigla" = KTR ]; then
        printf 'Relatório de vendas\r\n' > "$demo/novos/Relatorios/VENDAS.RPT"
        relatorios=(--relatorios "$demo/novos/Relatorios")
    fi
    "$bin/renovex-pacote" --sigla "$sigla" --executavel "$demo/novos/$sigla" "${relatorios[@]}" \
        --versao "$versao" --db "$nova" --chave-privada "$chaves/chave-privada.pem" --saida "$pacotes" >/dev/null
done
FIREBIRD_LOCK="$demo/trava" isql-fb -q "$banco" -user SYSDBA <<SQL
$sql
COMMIT;
SQL
"$bin/renovex-reg" add 'HKCU\Software\Orvanta\Renovex' /v Base /d "$base" /f >/dev/null

# The maker's web server on a free loopback port, with an access key of this
# demo; it ends with the wizard.
chave=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
coproc SERVIDOR { RENOVEX_CHAVE_ACESSO="$chave" exec "$bin/renovex-servidor" --pasta "$pacotes" --porta 0 2>"$demo/servidor.log"; }
servidor_pid=$SERVIDOR_PID
trap 'kill "$servidor_pid" 2>/dev/null; wait "$servidor_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
read -r -u "${SERVIDOR[0]}" linha
endereco=${linha#Servindo em }
"$bin/renovex-reg" add 'HKCU\Software\Orvanta\Renovex' /v Servidor /d "$endereco" /f >/dev/null
"$bin/renovex-reg" add 'HKCU\Software\Orvanta\Renovex' /v ChaveAcesso /d "$chave" /f >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    xvfb-run -a "$bin/renovex" "$@"
else
    "$bin/renovex" "$@"
fi
