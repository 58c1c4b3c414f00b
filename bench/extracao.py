#!/usr/bin/env python3
"""Passworded package extraction against 7z and unzip, and ZIPDATA against cp.

    bench/extracao.py [RODADAS [PASTA [DESTINO]]]

Prepares once (in PASTA, default /tmp/renovex-bench-extracao) the 256 MiB
package that bench_extracao builds, takes its ZIPDATA out, then runs the
rounds: each round runs Descompacta (bench_extracao), `7z x -p` and
`unzip -P` on the same archive into an empty folder, the order rotating
round by round, and then the ZIPDATA copy and `cp` of a file of the same
size. Then the same files packed by 7-Zip under WinZip AES-256 (aes256.zip,
made once from the package's contents) go through Descompacta's engine
(bench_extracao_motor), Descompacta in a widget program and `7z x -p` in the
same way. Every peer is a process of its own, timed from start to
end, its peak resident memory taken from wait4. The medians are the figures.
"""
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import time

raiz = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
bench = os.path.join(raiz, "build", "bin", "bench_extracao")
motor = os.path.join(raiz, "build", "bin", "bench_extracao_motor")
rodadas = int(sys.argv[1]) if len(sys.argv) > 1 else 5
pasta = sys.argv[2] if len(sys.argv) > 2 else "/tmp/renovex-bench-extracao"
senha = "lakrun"
ambiente = dict(os.environ, QT_QPA_PLATFORM="offscreen", ORVANTA_REGISTRY_DIR=os.path.join(pasta, "registro"),
                XDG_RUNTIME_DIR=os.path.join(pasta, "run"))
os.makedirs(ambiente["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)


def executa(comando, entrada=None):
    """Wall seconds, peak resident MiB and processor seconds of one process. A program that
    prints a number times itself (the ZIPDATA copy without its start).
    Entrada, when given, is written to the program's standard input."""
    inicio = time.perf_counter()
    processo = subprocess.Popen(comando, env=ambiente, stdout=subprocess.PIPE,
                                stdin=subprocess.PIPE if entrada is not None else None)
    if entrada is not None:
        processo.stdin.write(entrada)
        processo.stdin.close()
    saida = processo.stdout.read()
    _, estado, uso = os.wait4(processo.pid, 0)
    tempo = time.perf_counter() - inicio
    if os.waitstatus_to_exitcode(estado) != 0:
        sys.exit(f"{comando[0]} terminou com {estado}")
    try:
        tempo = float(saida)
    except ValueError:
        pass
    return tempo, uso.ru_maxrss / 1024, uso.ru_utime + uso.ru_stime


pacote = os.path.join(pasta, "AT-KTR.EXE")
dados = os.path.join(pasta, "dados.zip")
if not os.path.exists(pacote):
    subprocess.run([bench, "prepara", pasta], env=ambiente, check=True)
# The folder the archives are extracted into; a tmpfs one (/dev/shm/...)
# leaves the disk out of the figure.
destino = sys.argv[3] if len(sys.argv) > 3 else os.path.join(pasta, "destino")

pares = {
    "Descompacta": lambda: [bench, "descompacta", dados, destino],
    "7z x -p": lambda: ["7z", "x", "-p" + senha, "-y", "-bd", "-o" + destino, dados],
    "unzip -P": lambda: ["unzip", "-q", "-o", "-P", senha, dados, "-d", destino],
}
copia = os.path.join(pasta, "copia.zip")
copias = {
    "ZIPDATA": lambda: [bench, "zipdata", pacote, copia],
    "cp": lambda: ["cp", dados, copia],
}
tempos = {nome: [] for nome in list(pares) + list(copias)}
memoria = {nome: [] for nome in pares}

subprocess.run([bench, "zipdata", pacote, dados], env=ambiente, check=True)
nomes = list(pares)
print(f"{'rodada':>6}" + "".join(f"{n:>14}" for n in nomes) + f"{'razão 7z':>10}{'ZIPDATA':>9}{'cp':>7}")
for rodada in range(rodadas):
    ordem = nomes[rodada % 3:] + nomes[:rodada % 3]
    for nome in ordem:
        shutil.rmtree(destino, ignore_errors=True)
        os.makedirs(destino)
        tempo, pico, _ = executa(pares[nome]())
        tempos[nome].append(tempo)
        memoria[nome].append(pico)
    for nome in (list(copias) if rodada % 2 == 0 else list(copias)[::-1]):
        # Each copy writes a new file: freeing the last copy's blocks (a
        # discard sent to the disk, on a file system mounted with it) is left
        # to before the timing, or whichever copy came first paid for it.
        with contextlib.suppress(FileNotFoundError):
            os.unlink(copia)
        os.sync()
        tempos[nome].append(executa(copias[nome]())[0])
    linha = f"{rodada + 1:>6}" + "".join(f"{tempos[n][-1]:>10.3f} s  " for n in nomes)
    linha += f"{tempos['Descompacta'][-1] / tempos['7z x -p'][-1]:>10.3f}"
    linha += f"{tempos['ZIPDATA'][-1]:>9.3f}{tempos['cp'][-1]:>7.3f}"
    print(linha)

mediana = {n: statistics.median(v) for n, v in tempos.items()}
print(f"{'mediana':>6}" + "".join(f"{mediana[n]:>10.3f} s  " for n in nomes)
      + f"{mediana['Descompacta'] / mediana['7z x -p']:>10.3f}{mediana['ZIPDATA']:>9.3f}{mediana['cp']:>7.3f}")



def razao(a, b):
    """Median of the round-by-round ratios: a busy machine slows whole rounds."""
    return statistics.median(x / y for x, y in zip(tempos[a], tempos[b]))


print("mediana das razões por rodada: Descompacta / 7z x -p %.3f (alvo <= 0,8), Descompacta / unzip -P %.3f,"
      " ZIPDATA / cp %.3f (alvo <= 1,2)" % (razao("Descompacta", "7z x -p"), razao("Descompacta", "unzip -P"),
                                           razao("ZIPDATA", "cp")))
print("pico de memória (MiB): " + ", ".join(f"{n} {max(memoria[n]):.0f}" for n in nomes))

# WinZip AES-256 from 7-Zip: the same files, the same password.
aes = os.path.join(pasta, "aes256.zip")
if not os.path.exists(aes):
    conteudo = os.path.join(pasta, "conteudo")
    shutil.rmtree(conteudo, ignore_errors=True)
    subprocess.run(["7z", "x", "-p" + senha, "-y", "-bd", "-o" + conteudo, dados], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["7z", "a", "-tzip", "-bd", "-mem=AES256", "-p" + senha, aes, "."], cwd=conteudo, check=True,
                   stdout=subprocess.DEVNULL)
    shutil.rmtree(conteudo)
# "Descompacta" is the extraction its worker runs, in a program that loads
# only that engine (bench_extracao_motor, the password on its standard input),
# as 7z loads only its own; "com janela" is Descompacta with a bar and a label
# in a program that starts Qt's widget libraries first, for comparison.
pares_aes = {
    "Descompacta": ([motor, aes, destino], (senha + "\n").encode()),
    "com janela": ([bench, "descompacta", aes, destino], None),
    "7z x -p": (["7z", "x", "-p" + senha, "-y", "-bd", "-o" + destino, aes], None),
}
tempos_aes = {nome: [] for nome in pares_aes}
processador_aes = {nome: [] for nome in pares_aes}
memoria_aes = {nome: [] for nome in pares_aes}
nomes_aes = list(pares_aes)
print(f"\nAES-256 (7-Zip)\n{'rodada':>6}" + "".join(f"{n:>14}" for n in nomes_aes) + f"{'razão 7z':>10}")
for rodada in range(rodadas):
    for nome in nomes_aes[rodada % 3:] + nomes_aes[:rodada % 3]:
        shutil.rmtree(destino, ignore_errors=True)
        os.makedirs(destino)
        tempo, pico, processador = executa(*pares_aes[nome])
        tempos_aes[nome].append(tempo)
        processador_aes[nome].append(processador)
        memoria_aes[nome].append(pico)
    print(f"{rodada + 1:>6}" + "".join(f"{tempos_aes[n][-1]:>10.3f} s  " for n in pares_aes)
          + f"{tempos_aes['Descompacta'][-1] / tempos_aes['7z x -p'][-1]:>10.3f}")
print("mediana das razões por rodada: Descompacta / 7z x -p %.3f (alvo <= 0,6), com janela / 7z x -p %.3f"
      % tuple(statistics.median(x / y for x, y in zip(tempos_aes[n], tempos_aes["7z x -p"]))
              for n in ("Descompacta", "com janela")))
print("pico de memória (MiB): " + ", ".join(f"{n} {max(memoria_aes[n]):.0f}" for n in pares_aes))
# On a busy machine the wall time follows the share of a core each process
# gets; the processor time does not.
print("tempo de processador, medianas (s): " + ", ".join(f"{n} {statistics.median(processador_aes[n]):.3f}"
                                                         for n in pares_aes))
shutil.rmtree(destino, ignore_errors=True)
