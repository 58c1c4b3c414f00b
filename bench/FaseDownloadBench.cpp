// The whole download phase of the wizard against `curl` fetching the same
// fifteen packages of 20 MiB one after the other, from the real
// renovex-servidor on 127.0.0.1, several rounds in alternating order. Prints
// the time ratio and the interface thread's CPU during the phase.
#include "Medidas.h"
#include "app/UnitAtualizaMain.h"
#include "net/OrvServidor.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"
#include "support/db/BancoEmpresa.h"
#include "util/OrvRegistry.h"

#include <QApplication>
#include <QDir>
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

constexpr qint64 TamanhoPacote = 20LL * 1024 * 1024;
constexpr int Rodadas = 5;
const QByteArray Chave = "chave-do-bench";

bool CriaSite(const QString& pasta) {
    QByteArray ini;
    QByteArray bloco(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gerador(7);
    for (const TOrvSistema sistema : TodosSistemas) {
        QFile pacote(pasta + QLatin1Char('/') + PacoteSistema(sistema));
        if (!pacote.open(QIODevice::WriteOnly))
            return false;
        for (qint64 escrito = 0; escrito < TamanhoPacote; escrito += bloco.size()) {
            gerador.fillRange(reinterpret_cast<quint32*>(bloco.data()), bloco.size() / 4);
            if (pacote.write(bloco) != bloco.size())
                return false;
        }
        ini += "[" + Sigla(sistema).toLatin1() + "]\r\nVersao=1.0\r\nDB=0\r\nData=2024-05-17 10:30:05\r\n";
    }
    QFile versoes(pasta + QStringLiteral("/versoes.ini"));
    return versoes.open(QIODevice::WriteOnly) && versoes.write(ini) == ini.size();
}

// The site's address and key in the wizard's settings.
void Configura(const QString& pasta, const QString& servidor) {
    ConfiguraSemProxy(pasta);
    // The company database the window opens at every start.
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
    TOrvRegistry renovex;
    renovex.OpenKey(QStringLiteral("Software\\Orvanta\\Renovex"), true);
    renovex.WriteString(QStringLiteral("Servidor"), servidor);
    renovex.WriteString(QStringLiteral("ChaveAcesso"), QString::fromLatin1(Chave));
}

// One run of the phase: a new window with the fifteen systems listed and the
// catalogue read, then the page entered; only the phase is timed.
Medida PelaFase() {
    TFormRenovexMain janela;
    janela.Execucao().PastaBase = QDir::tempPath();
    for (const TOrvSistema sistema : TodosSistemas) {
        auto registro = std::make_unique<TOrvAppReg>();
        registro->Sistema = sistema;
        janela.Execucao().AdicionaSistema(std::move(registro));
    }
    janela.BuscaCatalogo();
    const double cpu = CpuDaLinha();
    const Relogio::time_point inicio = Relogio::now();
    janela.MostraPagina(TFormRenovexMain::PaginaDownloads);
    const Medida medida{Segundos(Relogio::now() - inicio), CpuDaLinha() - cpu};
    qint64 total = 0;
    for (const TOrvSistema sistema : TodosSistemas)
        total += QFileInfo(janela.Execucao().PastaTemp + PacoteSistema(sistema)).size();
    if (janela.Cancelou() || total != TamanhoPacote * QuantidadeSistemas)
        std::fprintf(stderr, "A fase não baixou tudo: %lld bytes\n", static_cast<long long>(total));
    return medida;
}

Medida PorCurl(const QString& destino) {
    const Relogio::time_point inicio = Relogio::now();
    for (const TOrvSistema sistema : TodosSistemas) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {"-q", "-s", "-f", "--noproxy", "*", "-o", destino,
                                            OrvServidor::URLDownload(Sigla(sistema), 0)});
        curl.waitForFinished(-1);
        if (curl.exitCode() != 0 || QFileInfo(destino).size() != TamanhoPacote)
            std::fprintf(stderr, "curl falhou (%d)\n", curl.exitCode());
    }
    return {Segundos(Relogio::now() - inicio), 0};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home, settings, connection files and a private temporary folder of
    // the run's own, as the tests have them.
    suporte::Sandbox::Prepara();
    QTemporaryDir pasta;
    if (!pasta.isValid() || !QDir().mkpath(pasta.filePath(QStringLiteral("site"))) ||
        !CriaSite(pasta.filePath(QStringLiteral("site")))) {
        std::fprintf(stderr, "Sem espaço para os pacotes de teste em %s\n", qPrintable(pasta.path()));
        return 1;
    }
    QApplication app(argc, argv);
    suporte::ServidorRenovex servidor(
        {"--pasta", pasta.filePath(QStringLiteral("site")), "--chave-acesso", QString::fromLatin1(Chave)},
        QStringLiteral(RENOVEX_BIN_DIR "/renovex-servidor"));
    Configura(pasta.path(), servidor.Url());
    const QString destino = pasta.filePath(QStringLiteral("curl.bin"));

    std::vector<double> fase, curl, cpu;
    std::printf("rodada  fase(s)  curl(s)  razão  CPU da interface\n");
    for (int rodada = 1; rodada <= Rodadas; ++rodada) {
        Medida f{}, c{};
        if (rodada % 2) {
            f = PelaFase();
            c = PorCurl(destino);
        } else {
            c = PorCurl(destino);
            f = PelaFase();
        }
        fase.push_back(f.segundos);
        curl.push_back(c.segundos);
        cpu.push_back(f.cpuInterface / f.segundos * 100);
        std::printf("%6d  %7.3f  %7.3f  %5.3f  %5.2f%%\n", rodada, f.segundos, c.segundos,
                    f.segundos / c.segundos, cpu.back());
    }
    std::printf("mediana %7.3f  %7.3f  %5.3f  %5.2f%%  (alvo: razão <= 0,9; CPU < 5%%)\n", Mediana(fase),
                Mediana(curl), Mediana(fase) / Mediana(curl), Mediana(cpu));
    return 0;
}
