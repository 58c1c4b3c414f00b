#!/usr/bin/env python3
"""A minor release through a delta: its size against bsdiff and
`zstd --patch-from`, and the whole update run against the full package.

    bench/delta.py [RODADAS [PASTA]]

Prepares (in PASTA, default /tmp/renovex-bench-delta) two builds of one of
our programs from consecutive revisions: the conversion program of the tests
(tests/conversor/main.cpp) as the two last commits that changed it left it,
each compiled and linked with the build's own commands (stripped, as the
build links it). Then:

1. the delta between the two builds as renovex-pacote --anterior makes it,
   against `bsdiff` and `zstd --patch-from` (its default level and -19) on the
   same pair, for the programs as built and padded to 40 MiB (the same
   random bytes after each, standing for resources a release leaves alone);
2. bench_delta with the padded pair: the whole update run by the wizard
   through renovex-servidor behind a 10 Mbit/s link, with the delta and with
   the full package only.
"""
import json
import os
import random
import re
import shlex
import subprocess
import sys
import tempfile

raiz = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.join(raiz, "build")
rodadas = sys.argv[1] if len(sys.argv) > 1 else "2"
pasta = sys.argv[2] if len(sys.argv) > 2 else "/tmp/renovex-bench-delta"
fonte = "tests/conversor/main.cpp"
os.makedirs(pasta, exist_ok=True)


def executa(comando, **opcoes):
    return subprocess.run(comando, check=True, **opcoes)


def constroi(revisao, destino):
    """The conversion program as `revisao` of its source left it."""
    comandos = json.load(open(os.path.join(build, "compile_commands.json")))
    compila = next(c for c in comandos if c["file"].endswith(fonte))
    alvo = "bin/renovex-conversor-teste"
    liga = executa(["ninja", "-C", build, "-t", "commands", alvo], capture_output=True,
                   text=True).stdout.strip().splitlines()[-1]
    codigo = executa(["git", "-C", raiz, "show", f"{revisao}:{fonte}"], capture_output=True).stdout
    with tempfile.TemporaryDirectory(dir=pasta) as temporaria:
        arquivo = os.path.join(temporaria, "main.cpp")
        open(arquivo, "wb").write(codigo)
        objeto = os.path.join(temporaria, "main.o")
        partes = shlex.split(compila["command"])
        partes = [arquivo if p == compila["file"] else p for p in partes]
        partes[partes.index("-o") + 1] = objeto
        executa(partes, cwd=compila["directory"])
        partes = shlex.split(next(parte for parte in liga.split("&&") if " -o " in parte))
        partes = [objeto if p.endswith("main.cpp.o") else p for p in partes]
        partes[partes.index("-o") + 1] = destino
        executa(partes, cwd=build)


def acolchoa(origem, destino, tamanho):
    bytes_ = open(origem, "rb").read()
    gerador = random.Random(40)
    open(destino, "wb").write(bytes_ + gerador.randbytes(tamanho - len(bytes_)))


def nosso(anterior, novo):
    """The delta's size as renovex-pacote publishes it."""
    with tempfile.TemporaryDirectory(dir=pasta) as temporaria:
        pacote = os.path.join(build, "bin", "renovex-pacote")
        antes = os.path.join(temporaria, "antes")
        depois = os.path.join(temporaria, "depois")
        os.makedirs(antes)
        os.makedirs(depois)
        ambiente = dict(os.environ, ORVANTA_REGISTRY_DIR=os.path.join(temporaria, "registro"))
        executa([pacote, "--sigla", "KTR", "--executavel", anterior, "--saida", antes], env=ambiente,
                capture_output=True)
        executa([pacote, "--sigla", "KTR", "--executavel", novo, "--anterior", os.path.join(antes, "AT-KTR.EXE"),
                 "--saida", depois], env=ambiente, capture_output=True)
        ini = open(os.path.join(depois, "versoes.ini")).read()
        return int(re.search(r"Delta1Tamanho=(\d+)", ini).group(1))


def tamanho_de(comando, saida):
    executa(comando, capture_output=True)
    return os.path.getsize(saida)


def compara(rotulo, anterior, novo):
    saida = os.path.join(pasta, "delta.saida")
    medidas = {
        "renovex-pacote": nosso(anterior, novo),
        "zstd --patch-from": tamanho_de(["zstd", "-q", "-f", f"--patch-from={anterior}", novo, "-o", saida], saida),
        "zstd -19 --patch-from": tamanho_de(
            ["zstd", "-q", "-f", "-19", f"--patch-from={anterior}", novo, "-o", saida], saida),
        "bsdiff": tamanho_de(["bsdiff", anterior, novo, saida], saida),
    }
    melhor = min(v for k, v in medidas.items() if k != "renovex-pacote")
    print(f"{rotulo}: {os.path.getsize(anterior)} -> {os.path.getsize(novo)} bytes")
    for nome, valor in medidas.items():
        print(f"    {nome:24s} {valor:10d} bytes")
    print(f"    razão ao melhor par: {medidas['renovex-pacote'] / melhor:.3f} (alvo <= 1,1)")


revisoes = executa(["git", "-C", raiz, "log", "--format=%H", "-n", "2", "--", fonte], capture_output=True,
                   text=True).stdout.split()
anterior = os.path.join(pasta, "anterior")
novo = os.path.join(pasta, "novo")
constroi(revisoes[1], anterior)
constroi(revisoes[0], novo)
print(f"revisões de {fonte}: {revisoes[1][:10]} -> {revisoes[0][:10]}")
compara("como construídos", anterior, novo)
acolchoa(anterior, anterior + ".40m", 40 * 1024 * 1024)
acolchoa(novo, novo + ".40m", 40 * 1024 * 1024)
compara("acolchoados a 40 MiB", anterior + ".40m", novo + ".40m")
sys.stdout.flush()
executa([os.path.join(build, "bin", "bench_delta"), anterior + ".40m", novo + ".40m", rodadas])
