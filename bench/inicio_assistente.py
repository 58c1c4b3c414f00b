#!/usr/bin/env python3
"""Wizard start to first page shown, with a company connection.

Starts build/bin/renovex on the offscreen platform in a fresh sandbox with
SIGTERM already pending but blocked: the program unblocks it only once its
window exists, and then ends at once. The wall time of the whole process is
therefore start-up to window plus a short clean end; the median over the
rounds is the figure (target: under 100 ms).

Every sandbox holds what an installed workstation has: a company database
"Matriz" (company 1) opened by the embedded Firebird engine, its connection
definition, and the registry values that point to it. Without a company
connection the first start asks for the first configuration, and nobody
would answer. The database is created once, before the rounds; the sandboxes
are prepared outside the timing.
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

raiz = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
binarios = os.path.join(raiz, "build", "bin")
programa = os.path.join(binarios, "renovex")
rodadas = int(sys.argv[1]) if len(sys.argv) > 1 else 15
# Every step is bounded, so that the benchmark ends on its own whatever hangs
# (a question left open, a database lock): seconds for one step or one start.
LIMITE = 20


def bloqueia_term():
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})


def cria_banco(pasta):
    """The company database with the tables the wizard reads, by isql-fb."""
    banco = os.path.join(pasta, "EMPRESA.FDB")
    trava = os.path.join(pasta, "trava")
    os.makedirs(trava)
    sql = (f"CREATE DATABASE '{banco}' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1252;\n"
           "CREATE TABLE ACESSOS (USUARIO VARCHAR(30), MAQUINA VARCHAR(60), PROGRAMA INTEGER, "
           "EMPRESA CHAR(10), DATA TIMESTAMP);\n"
           "CREATE TABLE VERSOES (SISTEMA INTEGER NOT NULL PRIMARY KEY, VERSAO INTEGER, "
           "SISVER VARCHAR(20), STATUS INTEGER);\n"
           "COMMIT;\n")
    subprocess.run(["isql-fb", "-q", "-i", "/dev/stdin"], input=sql.encode(), check=True,
                   env=dict(os.environ, FIREBIRD_LOCK=trava), stdout=subprocess.DEVNULL, timeout=LIMITE)
    return banco, trava


def ambiente(pasta, trava):
    return dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=pasta,
                XDG_CONFIG_HOME=os.path.join(pasta, "config"), XDG_CACHE_HOME=os.path.join(pasta, "cache"),
                ORVANTA_REGISTRY_DIR=os.path.join(pasta, "registro"), FIREBIRD_LOCK=trava)


def prepara_sandbox(pasta, banco, trava):
    """The connection "Matriz" and the registry values that name it."""
    env = ambiente(pasta, trava)
    os.makedirs(env["ORVANTA_REGISTRY_DIR"])
    conexoes = os.path.join(env["XDG_CONFIG_HOME"], "orvanta", "FDConnectionDefs.ini")
    os.makedirs(os.path.dirname(conexoes))
    with open(conexoes, "w", newline="") as arquivo:
        arquivo.write(f"[Matriz]\r\nDriverID=FB\r\nDatabase={banco}\r\nUser_Name=SYSDBA\r\nEmpresa=1\r\n")
    os.chmod(conexoes, 0o600)
    reg = os.path.join(binarios, "renovex-reg")
    for chave, valor, dado in ((r"HKCU\Software\Orvanta\Config", "Connections", conexoes),
                               (r"HKCU\Software\Orvanta\Renovex", "BD", "Matriz")):
        subprocess.run([reg, "add", chave, "/v", valor, "/d", dado, "/f"], env=env, check=True,
                       stdout=subprocess.DEVNULL, timeout=LIMITE)
    return env


tempos = []
cpu = []
with tempfile.TemporaryDirectory() as dados:
    banco, trava = cria_banco(dados)
    for _ in range(rodadas):
        with tempfile.TemporaryDirectory() as pasta:
            env = prepara_sandbox(pasta, banco, trava)
            inicio = time.perf_counter()
            processo = subprocess.Popen([programa], env=env, preexec_fn=bloqueia_term,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            processo.send_signal(signal.SIGTERM)
            limite = time.monotonic() + LIMITE
            while (fim := os.wait4(processo.pid, os.WNOHANG))[0] == 0:
                if time.monotonic() > limite:
                    processo.kill()
                    processo.wait()
                    sys.exit(f"renovex não mostrou a primeira página em {LIMITE} s (alguma pergunta ficou aberta?)")
                time.sleep(0.001)
            tempos.append((time.perf_counter() - inicio) * 1000)
            uso = fim[2]
            cpu.append((uso.ru_utime + uso.ru_stime) * 1000)
            codigo = os.waitstatus_to_exitcode(fim[1])
            if codigo != 0:
                sys.exit(f"renovex terminou com {codigo}")

# The processor time of the program is the figure to compare on a busy
# machine, where the wall time also counts the waits for a core.
print(f"início até a janela (ms): mediana {statistics.median(tempos):.0f}, "
      f"mínimo {min(tempos):.0f}, máximo {max(tempos):.0f} em {rodadas} rodadas; "
      f"tempo de processador (ms): mediana {statistics.median(cpu):.0f}")
