#!/usr/bin/env bash
# The Debian packages as a person gets them: built from this build, checked
# by lintian and the desktop validators, installed with apt-get (dependencies
# resolved), used from /usr/bin, and purged again without a trace.
#
#   pacote-deb.sh STEP BUILD_DIR VERSION WORK_DIR
#
# CTest runs the steps in order through fixtures: constroi, instala, then
# programas, servico, publicacao and assistente, and remove at the end.
# Installing needs root (or sudo without a password); without either those
# steps are skipped (exit 77). Packages that were installed before the test
# are somebody's installation: the test then skips rather than replace and
# purge them.
set -euo pipefail

argumentos=("$@")
passo=$1
build=$2
versao=$3
trabalho=$4
pacotes="$build/pacotes"
arquitetura=$(dpkg --print-architecture)
marca="$trabalho/instalado-pelo-teste"
programas=(renovex renovex-reg renovex-assina renovex-servidor renovex-pacote)

falha() {
    echo "FAILED: $*" >&2
    exit 1
}
pula() {
    echo "SKIPPED: $*"
    exit 77
}
# Installing needs root: a user who may use sudo without a password (as the
# dependency script does) runs the step again through it.
exige_root() {
    [ "$(id -u)" -eq 0 ] && return
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        exec sudo -n bash "${BASH_SOURCE[0]}" "${argumentos[@]}"
    fi
    pula "installing packages needs root or sudo without a password"
}
exige_instalacao_do_teste() {
    exige_root
    [ -e "$marca" ] || pula "the packages were not installed by this test run"
}
deb() { echo "$pacotes/${1}_${versao}_${arquitetura}.deb"; }
apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"
}

# Every ELF program of an unpacked package is stripped, and its debug
# symbols are in the -dbg package under its build id.
confere_simbolos() { # UNPACKED DBG_DEB
    local pasta=$1 simbolos
    simbolos=$(mktemp -d)
    dpkg-deb -x "$2" "$simbolos"
    for programa in "$pasta"/usr/bin/*; do
        if readelf -S "$programa" | grep -q '\.debug_info'; then
            falha "$programa carries debug information"
        fi
        id=$(readelf -n "$programa" | sed -n 's/.*Build ID: *\([0-9a-f]*\).*/\1/p')
        [ -n "$id" ] || falha "$programa has no build id"
        [ -f "$simbolos/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] ||
            falha "no debug symbols for ${programa##*/} (build id $id) in ${2##*/}"
    done
    rm -rf "$simbolos"
}

constroi() {
    cmake --build "$build" --target pacotes
    for pacote in renovex renovex-servidor; do
        local arquivo pasta dependencias
        arquivo=$(deb "$pacote")
        [ -f "$arquivo" ] || falha "$arquivo was not built"
        # Computed from the programs' libraries, not typed.
        dependencias=$(dpkg-deb -f "$arquivo" Depends)
        for biblioteca in libc6 libqt6core6; do
            [[ "$dependencias" == *"$biblioteca "* ]] || falha "$pacote does not depend on $biblioteca: $dependencias"
        done
        # The wizard opens these by name on first use: no link tells of them.
        if [ "$pacote" = renovex ]; then
            for biblioteca in libfbclient2 libcurl4 libssl3 libnss3 libzip4 libacl1; do
                echo "$dependencias" | grep -Eq "(^|, )$biblioteca(,|$| )" ||
                    falha "$pacote does not depend on $biblioteca: $dependencias"
            done
        fi
        echo "== lintian $pacote $pacote-dbg"
        lintian --fail-on error "$arquivo" "$(deb "$pacote-dbg")" ||
            falha "lintian reports errors for $pacote or $pacote-dbg"
        pasta=$(mktemp -d)
        dpkg-deb -x "$arquivo" "$pasta"
        confere_simbolos "$pasta" "$(deb "$pacote-dbg")"
        for aplicativo in "$pasta"/usr/share/applications/*.desktop; do
            [ -e "$aplicativo" ] || continue
            desktop-file-validate "$aplicativo" || falha "desktop-file-validate: $aplicativo"
        done
        for metainfo in "$pasta"/usr/share/metainfo/*.xml; do
            [ -e "$metainfo" ] || continue
            appstreamcli validate --no-net "$metainfo" || falha "appstreamcli validate: $metainfo"
        done
        rm -rf "$pasta"
    done
}

instala() {
    exige_root
    rm -f "$marca"
    for pacote in renovex renovex-servidor; do
        if dpkg-query -W -f='${Status}' "$pacote" 2>/dev/null | grep -q 'install ok installed'; then
            pula "$pacote is installed on this machine already; the test will not replace it"
        fi
    done
    mkdir -p "$trabalho"
    touch "$marca"
    apt_get install "$(deb renovex)" "$(deb renovex-servidor)"
    # What the purge must take away again.
    dpkg -L renovex renovex-servidor | sort -u >"$trabalho/arquivos-instalados"
}

programas() {
    exige_instalacao_do_teste
    for programa in "${programas[@]}"; do
        local saida
        # No display: --help must not need one.
        saida=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "/usr/bin/$programa" --help) ||
            falha "/usr/bin/$programa --help ended with status $?"
        [[ "$saida" == *"$programa"* ]] || falha "/usr/bin/$programa --help does not name the program: $saida"
        zcat "/usr/share/man/man1/$programa.1.gz" | grep -q "^\.TH \"\?${programa^^}" ||
            falha "no manual page for $programa"
    done
    desktop-file-validate /usr/share/applications/renovex.desktop
    for tamanho in 16x16 32x32 48x48 256x256 scalable; do
        ls /usr/share/icons/hicolor/$tamanho/apps/renovex.* >/dev/null || falha "no $tamanho icon"
    done
}

# Starts what the installed UNIT's ExecStart= runs, as USER, with the key
# handed over as its LoadCredential= does (a copy in a folder only USER may
# read) and the options EXTRA after the unit's own; the server's log goes to
# SANDBOX. Sets servidor_pid and servidor_endereco ("http://127.0.0.1:PORT").
inicia_como_unidade() { # UNIT USER SANDBOX EXTRA...
    local unidade=/lib/systemd/system/$1 usuario=$2 sandbox=$3 credencial comando linha
    shift 3
    credencial=$(sed -n 's/^LoadCredential=//p' "$unidade")
    [ -n "$credencial" ] || falha "$unidade does not hand the key over as a credential"
    install -d -o "$usuario" -m 0500 "$sandbox/credenciais"
    install -o "$usuario" -m 0400 "${credencial#*:}" "$sandbox/credenciais/${credencial%%:*}"
    comando=$(sed -n 's/^ExecStart=//p' "$unidade")
    # shellcheck disable=SC2016 # systemd's variable, as the unit writes it
    comando=${comando//'${CREDENTIALS_DIRECTORY}'/$sandbox/credenciais}
    # shellcheck disable=SC2086 # the unit's words, as systemd splits them
    coproc SERVIDOR { exec setpriv --reuid="$usuario" --regid="$(id -g "$usuario")" --init-groups \
        env -i $comando "$@" 2>"$sandbox/${unidade##*/}.log"; }
    # shellcheck disable=SC2153 # set by coproc
    servidor_pid=$SERVIDOR_PID
    read -r -t 20 -u "${SERVIDOR[0]}" linha || true
    if [[ "$linha" != "Servindo em http://127.0.0.1:"* ]]; then
        para_servidor
        falha "${unidade##*/} does not start as the unit runs it: $linha $(cat "$sandbox/${unidade##*/}.log")"
    fi
    servidor_endereco=${linha#Servindo em }
}
para_servidor() {
    kill -TERM "$servidor_pid" 2>/dev/null || true
    wait "$servidor_pid" || true
}

# The server as its unit starts it: its own user, the key from the
# credentials folder systemd makes, the publication folder that root writes
# and the service reads.
servico() {
    exige_instalacao_do_teste
    for arquivo in $(dpkg -L renovex-servidor | grep '^/lib/systemd/system/.'); do
        systemd-analyze verify "$arquivo" || falha "systemd-analyze verify $arquivo"
    done
    getent passwd renovex-servidor | grep -q ':/nonexistent:/usr/sbin/nologin$' ||
        falha "no system user renovex-servidor: $(getent passwd renovex-servidor)"
    [ "$(stat -c '%a %U' /etc/renovex-servidor/chave-acesso)" = "600 root" ] || falha "access key not root's 0600"
    grep -Eqx '[0-9a-f]{64}' /etc/renovex-servidor/chave-acesso || falha "access key not generated"
    [ "$(stat -c '%a %U %G' /var/lib/renovex-servidor)" = "2750 root renovex-servidor" ] ||
        falha "publication folder: $(stat -c '%a %U %G' /var/lib/renovex-servidor)"

    local sandbox catalogo
    sandbox=$(mktemp -d)
    chmod 755 "$sandbox"
    publica_ktr /var/lib/renovex-servidor "$sandbox"
    inicia_como_unidade renovex-servidor.service renovex-servidor "$sandbox" --porta 0
    catalogo=$(curl -sf "$servidor_endereco/versoes.asp" || true)
    para_servidor
    rm -f /var/lib/renovex-servidor/AT-KTR.EXE /var/lib/renovex-servidor/versoes.ini
    [[ "$catalogo" == *'Sigla="KTR"'* ]] || falha "the published package is not in the catalogue: $catalogo"
    rm -rf "$sandbox"
}

# A package of KTR in FOLDER, made by the installed renovex-pacote.
publica_ktr() { # FOLDER SANDBOX
    ORVANTA_REGISTRY_DIR="$2/registro" renovex-pacote --sigla KTR --executavel /usr/bin/renovex-reg \
        --versao 5.3.0.1 --db 121 --saida "$1" >/dev/null
}

# The publication at an edge as the package ships it: nginx's site, snippet
# and http file at their places as configuration of the package, the site
# not enabled (it names a certificate the machine does not have yet); the
# authoriser started as its unit starts it, and nginx running the installed
# files over a certificate, folder and ports of the test.
publicacao() {
    exige_instalacao_do_teste
    local nginx site=/etc/nginx/sites-available/renovex
    nginx=$(command -v nginx || command -v /usr/sbin/nginx) || pula "nginx is not installed"
    local configuracao
    configuracao=$(dpkg-query -W -f='${Conffiles}\n' renovex-servidor)
    for arquivo in "$site" /etc/nginx/snippets/renovex-publicacao.conf /etc/nginx/conf.d/renovex.conf; do
        [[ "$configuracao" == *" $arquivo "* ]] || falha "$arquivo is not configuration of renovex-servidor"
    done
    [ ! -e /etc/nginx/sites-enabled/renovex ] || falha "the site was enabled before it has a certificate"

    local sandbox pasta porta
    sandbox=$(mktemp -d)
    chmod 755 "$sandbox"
    pasta="$sandbox/publicacao"
    install -d -m 0755 "$pasta" "$sandbox/logs" "$sandbox/tmp"
    publica_ktr "$pasta" "$sandbox"
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout "$sandbox/renovex.key" \
        -out "$sandbox/renovex.pem" 2>/dev/null
    inicia_como_unidade renovex-autorizador.service nobody "$sandbox" --pasta "$pasta" --porta 0

    # The installed site with the test's places; its include of
    # snippets/renovex-publicacao.conf finds the installed snippet.
    porta=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    sed -e "/listen \[::\]:443/d" -e "s|listen 443 ssl;|listen 127.0.0.1:$porta ssl;|" \
        -e "s|server 127.0.0.1:8089;|server ${servidor_endereco#http://};|" \
        -e "s|/etc/ssl/certs/renovex.pem|$sandbox/renovex.pem|" -e "s|/etc/ssl/private/renovex.key|$sandbox/renovex.key|" \
        -e "s|root /srv/renovex/publicacao;|root $pasta;|" -e "s|/var/log/nginx/|$sandbox/logs/|" \
        "$site" >"$sandbox/renovex"
    ln -s /etc/nginx/snippets "$sandbox/snippets"
    cat >"$sandbox/nginx.conf" <<FIM
pid $sandbox/nginx.pid;
error_log $sandbox/logs/nginx.log;
events {}
http {
    client_body_temp_path $sandbox/tmp/corpo;
    proxy_temp_path $sandbox/tmp/proxy;
    fastcgi_temp_path $sandbox/tmp/fastcgi;
    uwsgi_temp_path $sandbox/tmp/uwsgi;
    scgi_temp_path $sandbox/tmp/scgi;
    include /etc/nginx/conf.d/renovex.conf;
    include $sandbox/renovex;
}
FIM
    "$nginx" -p "$sandbox/" -c "$sandbox/nginx.conf" -e "$sandbox/logs/nginx.log" -t -q ||
        { para_servidor; falha "nginx refuses the installed site: $(cat "$sandbox/logs/nginx.log")"; }
    "$nginx" -p "$sandbox/" -c "$sandbox/nginx.conf" -e "$sandbox/logs/nginx.log" ||
        { para_servidor; falha "nginx does not start: $(cat "$sandbox/logs/nginx.log")"; }

    local url="https://127.0.0.1:$porta" token catalogo recusado pacote
    token=$(python3 -c 'import datetime, hmac, sys
chave = sys.stdin.buffer.read()
dia = datetime.date.today().strftime("%Y%m%d")
print(hmac.new(chave, (dia + ":1").encode(), "sha256").hexdigest())' </etc/renovex-servidor/chave-acesso)
    catalogo=$(curl -sk "$url/versoes.asp" || true)
    recusado=$(curl -sk -o /dev/null -w '%{http_code}' "$url/download.asp?tipo=windows&sistema=KTR&app=0" || true)
    curl -sk -o "$sandbox/baixado" "$url/download.asp?tipo=windows&sistema=KTR&app=$token" || true
    local mestre
    mestre=$(cat "$sandbox/nginx.pid")
    kill -TERM "$mestre"
    for _ in $(seq 100); do
        kill -0 "$mestre" 2>/dev/null || break
        sleep 0.1
    done
    para_servidor
    [[ "$catalogo" == *'Sigla="KTR"'* ]] || falha "the catalogue through nginx: $catalogo"
    [ "$recusado" = 403 ] || falha "a package without the day's token answered $recusado"
    cmp -s "$sandbox/baixado" "$pasta/AT-KTR.EXE" ||
        falha "the package through nginx is not the published one: $(cat "$sandbox/logs/"*)"
    rm -rf "$sandbox"
}

# The installed wizard, started by an ordinary user on the offscreen platform
# with a company connection, so that it shows its first page; the request to
# end it is pending from the start and handled once the window exists.
assistente() {
    exige_instalacao_do_teste
    local sandbox casa conexoes log pid
    sandbox=$(mktemp -d)
    chmod 755 "$sandbox"
    casa="$sandbox/casa"
    install -d -o nobody -m 0700 "$casa" "$casa/.config" "$casa/.config/orvanta" "$casa/tmp" "$casa/runtime"
    conexoes="$casa/.config/orvanta/FDConnectionDefs.ini"
    printf '[Matriz]\r\nDriverID=FB\r\nDatabase=%s\r\nUser_Name=SYSDBA\r\nEmpresa=1\r\n' \
        "$casa/EMPRESA.FDB" >"$conexoes"
    chmod 600 "$conexoes"
    chown nobody "$conexoes"
    local ambiente=(env -i HOME="$casa" XDG_CONFIG_HOME="$casa/.config" TMPDIR="$casa/tmp"
        XDG_RUNTIME_DIR="$casa/runtime" ORVANTA_REGISTRY_DIR="$casa/registro" QT_QPA_PLATFORM=offscreen
        LANG=pt_BR.UTF-8 PATH=/usr/bin:/bin)
    local usuario=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    "${usuario[@]}" "${ambiente[@]}" renovex-reg add 'HKCU\Software\Orvanta\Config' /v Connections \
        /d "$conexoes" /f >/dev/null
    "${usuario[@]}" "${ambiente[@]}" renovex-reg add 'HKCU\Software\Orvanta\Renovex' /v BD /d Matriz /f >/dev/null

    perl -MPOSIX -e 'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM)) or die; kill TERM => $$; exec @ARGV or die' \
        "${usuario[@]}" "${ambiente[@]}" /usr/bin/renovex /DEBUG &
    pid=$!
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        falha "the wizard did not reach its first page within 30 s"
    fi
    wait "$pid" || falha "the wizard ended with status $?"
    # The program's folder is not the user's: the log went to the user's own.
    log="$casa/.local/state/orvanta/log/renovex.INF"
    [ -f "$log" ] || falha "no debug log at $log"
    grep -q ' Conexões encontradas: 1' "$log" || falha "the wizard did not list the company: $(cat "$log")"
    rm -rf "$sandbox"
}

remove() {
    exige_instalacao_do_teste
    apt_get purge renovex renovex-servidor
    rm -f "$marca"
    local restos=()
    while read -r caminho; do
        # Folders the system shares (/usr/bin ...) stay; ours must go.
        if [ -e "$caminho" ] && { [ ! -d "$caminho" ] || [[ "$caminho" == *renovex* ]]; }; then
            restos+=("$caminho")
        fi
    done <"$trabalho/arquivos-instalados"
    local caminhos=(/etc/renovex-servidor /var/lib/renovex-servidor /usr/bin/renovex.INF)
    for unidade in renovex-servidor.service renovex-autorizador.service; do
        caminhos+=("/etc/systemd/system/$unidade" "/etc/systemd/system/multi-user.target.wants/$unidade"
            "/var/lib/systemd/deb-systemd-helper-enabled/$unidade.dsh-also"
            "/var/lib/systemd/deb-systemd-helper-masked/$unidade")
    done
    for caminho in "${caminhos[@]}"; do
        [ -e "$caminho" ] || [ -L "$caminho" ] && restos+=("$caminho")
    done
    getent passwd renovex-servidor >/dev/null && restos+=("user renovex-servidor")
    getent group renovex-servidor >/dev/null && restos+=("group renovex-servidor")
    dpkg-query -W renovex renovex-servidor >/dev/null 2>&1 && restos+=("dpkg's record of the packages")
    [ ${#restos[@]} -eq 0 ] || falha "purge left behind: ${restos[*]}"
}

"$passo"
