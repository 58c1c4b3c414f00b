// A package download on loopback: TInternetObj::Download against `curl -o`,
// both fetching the same 256 MiB file from the real renovex-servidor in the
// same run, several rounds in alternating order. Prints the time ratio and
// the interface thread's CPU while Download waits for its worker.
#include "Medidas.h"
#include "net/OrvInternet.h"
#include "sistemas/TokenAcesso.h"
#include "support/ServidorRenovex.h"
#include "util/OrvRegistry.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace medidas;

// 256 MiB is 268435456 bytes, and both fetchers check their file against this exact size, so
// CriaPacote must write a whole number of its 1 MiB blocks (256 of them).
constexpr qint64 TamanhoPacote = 256LL * 1024 * 1024;
constexpr int Rodadas = 9;

bool CriaPacote(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    QByteArray bloco(1024 * 1024, Qt::Uninitialized);
    // The fixed seed makes every run serve the same bytes.
    QRandomGenerator gerador(7);
    for (qint64 escrito = 0; escrito < TamanhoPacote; escrito += bloco.size()) {
        // fillRange counts 32-bit words, so 1 MiB / 4 = 262144 words fill the block exactly.
        gerador.fillRange(reinterpret_cast<quint32*>(bloco.data()), bloco.size() / 4);
        if (arquivo.write(bloco) != bloco.size())
            return false;
    }
    return true;
}

Medida PorDownload(const QString& url, const QString& destino) {
    TInternetObj obj;
    obj.SetURL(url);
    obj.SetArquivo(destino);
    obj.SetTimeout(60000);
    // getrusage with RUSAGE_THREAD counts only the calling thread, so cpuInterface is what this
    // thread spends while Download runs, not its worker's CPU.
    const double cpu = CpuDaLinha();
    const Relogio::time_point inicio = Relogio::now();
    const int resultado = obj.Download();
    // Time is taken before the size check and the error print, so they stay out of the measure.
    const Medida medida{Segundos(Relogio::now() - inicio), CpuDaLinha() - cpu};
    // A failed fetch is only reported; its round's times are still recorded.
    if (resultado != DownloadConcluido || QFileInfo(destino).size() != TamanhoPacote)
        std::fprintf(stderr, "Download falhou (%d): %s\n", resultado, qPrintable(obj.Error()));
    return medida;
}

Medida PorCurl(const QString& url, const QString& destino) {
    QProcess curl;
    const Relogio::time_point inicio = Relogio::now();
    // -q skips curl's own config file and --noproxy matches ConfiguraSemProxy; both fetchers write
    // the same destino, each overwriting the other's file.
    curl.start(QStringLiteral("curl"), {"-q", "-s", "--noproxy", "*", "-o", destino, url});
    // -1 waits with no timeout; no CPU is read for curl, so cpuInterface stays 0.
    curl.waitForFinished(-1);
    const Medida medida{Segundos(Relogio::now() - inicio), 0};
    if (curl.exitCode() != 0 || QFileInfo(destino).size() != TamanhoPacote)
        std::fprintf(stderr, "curl falhou (%d)\n", curl.exitCode());
    return medida;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    if (!pasta.isValid() || !CriaPacote(pasta.filePath(QStringLiteral("AT-KTR.EXE")))) {
        std::fprintf(stderr, "Sem espaço para o pacote de teste em %s\n", qPrintable(pasta.path()));
        return 1;
    }
    // The settings must point at the temporary folder before the server starts and any
    // TInternetObj is made.
    ConfiguraSemProxy(pasta.path());
    // The packages are served behind the day's token only.
    const QString chave = QStringLiteral("chave-do-bench");
    suporte::ServidorRenovex servidor({"--pasta", pasta.path(), "--chave-acesso", chave},
                                      QStringLiteral(RENOVEX_BIN_DIR "/renovex-servidor"));
    // The token is computed once, for today's date and the same key the server was given.
    const QString url = servidor.Url() + QStringLiteral("/arquivos/win32/AT-KTR.EXE?app=") +
                        TokenAcesso(QDate::currentDate(), 1, chave.toUtf8());
    const QString destino = pasta.filePath(QStringLiteral("baixado.bin"));

    std::vector<double> download, curl, cpu;
    std::printf("rodada  Download(s)  curl -o(s)  razão  CPU da interface\n");
    for (int rodada = 1; rodada <= Rodadas; ++rodada) {
        // Alternating who goes first evens out the page cache and the CPU clock.
        Medida d{}, c{};
        // Odd rounds run Download first, so over 9 rounds it goes first five times and curl four.
        if (rodada % 2) {
            d = PorDownload(url, destino);
            c = PorCurl(url, destino);
        } else {
            c = PorCurl(url, destino);
            d = PorDownload(url, destino);
        }
        download.push_back(d.segundos);
        curl.push_back(c.segundos);
        // CPU as a percentage of wall time: 0.05 s of CPU over 2 s gives 2.5%.
        cpu.push_back(d.cpuInterface / d.segundos * 100);
        std::printf("%6d  %11.3f  %10.3f  %5.3f  %5.2f%%\n", rodada, d.segundos, c.segundos,
                    d.segundos / c.segundos, cpu.back());
    }
    // Mediana takes index 4 of the nine sorted values; the printed ratio is of the two medians,
    // not the median of per-round ratios.
    std::printf("mediana %11.3f  %10.3f  %5.3f  %5.2f%%  (alvo: razão <= 1,05; CPU < 5%%)\n",
                Mediana(download), Mediana(curl), Mediana(download) / Mediana(curl), Mediana(cpu));
    return 0;
}
