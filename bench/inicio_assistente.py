#!/usr/bin/env python3
"""Wizard start to first page shown.

Starts build/bin/renovex on the offscreen platform in a fresh sandbox with
SIGTERM already pending but blocked: the program unblocks it only once its
window exists, and then ends at once. The wall time of the whole process is
therefore start-up to window plus a short clean end; the median over the
rounds is the figure (target: under 300 ms).
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

raiz = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
programa = os.path.join(raiz, "build", "bin", "renovex")
rodadas = int(sys.argv[1]) if len(sys.argv) > 1 else 15


def bloqueia_term():
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})


tempos = []
for _ in range(rodadas):
    with tempfile.TemporaryDirectory() as pasta:
        ambiente = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=pasta,
                        XDG_CONFIG_HOME=pasta + "/config", XDG_CACHE_HOME=pasta + "/cache",
                        ORVANTA_REGISTRY_DIR=pasta + "/registro")
        inicio = time.perf_counter()
        processo = subprocess.Popen([programa], env=ambiente, preexec_fn=bloqueia_term,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processo.send_signal(signal.SIGTERM)
        codigo = processo.wait()
        tempos.append((time.perf_counter() - inicio) * 1000)
        if codigo != 0:
            sys.exit(f"renovex terminou com {codigo}")

print(f"início até a janela (ms): mediana {statistics.median(tempos):.0f}, "
      f"mínimo {min(tempos):.0f}, máximo {max(tempos):.0f} em {rodadas} rodadas")
