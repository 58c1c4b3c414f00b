// A whole update of fifteen systems with 20 MiB packages, by the wizard in
// automatic mode (downloads from the real renovex-servidor on 127.0.0.1,
// extraction, replacement of every program, each conversion program run
// once and ending at once) against the same steps scripted with curl, 7z and
// cp. Several rounds in alternating order; prints the time ratio, and the
// processor time each side took (the wizard's threads and the programs it
// started; the script's programs), which does not count the waits for a core
// on a busy machine.
#include "Medidas.h"
#include "app/UnitAtualizaMain.h"
#include "net/OrvServidor.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/LacoEventos.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"
#include "support/SistemaConversor.h"
#include "support/db/BancoEmpresa.h"
#include "util/ConfiguracaoRenovex.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <cstdio>
#include <vector>

namespace {

using namespace medidas;

constexpr qint64 TamanhoPacote = 20LL * 1024 * 1024;
constexpr int Rodadas = 5;
const QByteArray Chave = "chave-do-bench";
const QString Conexao = QStringLiteral("Matriz");

// The conversion program with random bytes after it up to the package's
// size: it carries no system of its own, so it ends as soon as it has noted
// its arguments.
QByteArray ProgramaDoPacote(QRandomGenerator& Gerador) {
    QByteArray programa = suporte::LeArquivo(suporte::Conversor());
    const qsizetype inicio = programa.size();
    programa.resize(TamanhoPacote);
    Gerador.fillRange(reinterpret_cast<quint32*>(programa.data() + inicio), (TamanhoPacote - inicio) / 4);
    return programa;
}

// The site's packages, built by renovex-pacote, and its catalogue.
void CriaSite(const QString& Site) {
    const QString novos = suporte::Sandbox::NovaPasta(QStringLiteral("novos"));
    QRandomGenerator gerador(7);
    QByteArray ini;
    for (const TOrvSistema sistema : TodosSistemas) {
        const QString exe = novos + QLatin1Char('/') + ExecutavelSistema(sistema);
        suporte::GravaArquivo(exe, ProgramaDoPacote(gerador));
        QFile::rename(suporte::ConstroiPacote(Sigla(sistema), exe, novos),
                      Site + '/' + PacoteSistema(sistema));
        QFile::remove(exe);
        ini += "[" + Sigla(sistema).toLatin1() + "]\r\nVersao=2.0\r\nDB=0\r\nData=2024-05-17 10:30:05\r\n";
    }
    suporte::GravaArquivo(Site + QStringLiteral("/versoes.ini"), ini);
}

// Installed programs of every system below Base, to be replaced.
void Instala(const QString& Base) {
    const QByteArray antigo = suporte::LeArquivo(suporte::Conversor());
    for (const TOrvSistema sistema : TodosSistemas) {
        const QString exe =
            Base + QLatin1Char('/') + Sigla(sistema) + QLatin1Char('/') + ExecutavelSistema(sistema);
        suporte::GravaArquivo(exe, antigo);
        QFile::setPermissions(exe, QFile::permissions(suporte::Conversor()));
    }
}

// Wall time and processor time of one round.
struct Rodada {
    double segundos;
    double processador;
};

double ProcessadorComFilhos() {
    return CpuDe(RUSAGE_SELF) + CpuDe(RUSAGE_CHILDREN);
}

// One run of the wizard from the downloads page to its end; the fifteen
// systems listed and the catalogue read before the clock starts.
Rodada PeloAssistente(const QString& Base) {
    Instala(Base);
    auto janela = std::make_unique<TFormRenovexMain>();
    janela->findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoUpdate"))->setChecked(true);
    janela->Execucao().PastaBase = Base;
    janela->findChild<QPushButton*>(QStringLiteral("ButtonVerificar"))->click();
    for (const TOrvSistema sistema : TodosSistemas) {
        auto registro = std::make_unique<TOrvAppReg>();
        registro->Sistema = sistema;
        janela->Execucao().AdicionaSistema(std::move(registro));
    }
    janela->BuscaCatalogo();
    suporte::ClicaNoModal(QStringLiteral("OK")); // the final information
    const double processador = ProcessadorComFilhos();
    const Relogio::time_point inicio = Relogio::now();
    // Automatic mode presses "&Instalar" and ends the program by itself.
    suporte::RodaNoLaco([&janela] { janela->MostraPagina(TFormRenovexMain::PaginaDownloads); });
    const QString trabalho = janela->Execucao().PastaTemp;
    const bool cancelou = janela->Cancelou();
    janela.reset(); // the work folder goes with the window
    const Rodada rodada{Segundos(Relogio::now() - inicio), ProcessadorComFilhos() - processador};
    for (const TOrvSistema sistema : TodosSistemas) {
        const QString pasta = Base + QLatin1Char('/') + Sigla(sistema);
        if (cancelou ||
            QFileInfo(pasta + QLatin1Char('/') + ExecutavelSistema(sistema)).size() != TamanhoPacote ||
            suporte::Execucoes(pasta).size() != 1) {
            std::fprintf(stderr, "O assistente não atualizou %s\n", qPrintable(Sigla(sistema)));
        }
        QFile::remove(pasta + QStringLiteral("/conversoes.log"));
    }
    if (QFileInfo::exists(trabalho)) {
        std::fprintf(stderr, "A pasta de trabalho ficou: %s\n", qPrintable(trabalho));
    }
    return rodada;
}

// The same steps for each system, one after the other: fetch, extract, copy
// over the installed program, run it; the work folder removed at the end.
const char* const Roteiro = R"(set -e
trabalho=$1; base=$2; senha=$3; conexao=$4; shift 4
mkdir -p "$trabalho"
while [ $# -gt 0 ]; do
    sigla=$1; exe=$2; url=$3; shift 3
    curl -q -s -f --noproxy '*' -o "$trabalho/$sigla.pacote" "$url"
    7z x -p"$senha" -y -bd -o"$trabalho/$sigla" "$trabalho/$sigla.pacote" > /dev/null
    cp "$trabalho/$sigla/$exe" "$base/$sigla/$exe"
    "$base/$sigla/$exe" "/ATAUTO=$conexao"
done
rm -rf "$trabalho"
)";

Rodada PorScript(const QString& Base) {
    Instala(Base);
    QStringList argumentos{QStringLiteral("-c"),
                           QString::fromLatin1(Roteiro),
                           QStringLiteral("roteiro"),
                           suporte::Sandbox::NovaPasta(QStringLiteral("roteiro")) +
                               QStringLiteral("/trabalho"),
                           Base,
                           ConfiguracaoRenovex::SenhaPacote(),
                           Conexao};
    for (const TOrvSistema sistema : TodosSistemas) {
        argumentos << Sigla(sistema) << ExecutavelSistema(sistema)
                   << OrvServidor::URLDownload(Sigla(sistema), 0);
    }
    const double processador = CpuDe(RUSAGE_CHILDREN);
    const Relogio::time_point inicio = Relogio::now();
    QProcess roteiro;
    roteiro.setProcessChannelMode(QProcess::ForwardedChannels);
    roteiro.start(QStringLiteral("bash"), argumentos);
    roteiro.waitForFinished(-1);
    const Rodada rodada{Segundos(Relogio::now() - inicio), CpuDe(RUSAGE_CHILDREN) - processador};
    if (roteiro.exitCode() != 0) {
        std::fprintf(stderr, "O roteiro falhou (%d)\n", roteiro.exitCode());
    }
    for (const TOrvSistema sistema : TodosSistemas) {
        QFile::remove(Base + QLatin1Char('/') + Sigla(sistema) + QStringLiteral("/conversoes.log"));
    }
    return rodada;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("RENOVEX_BIN_DIR", RENOVEX_BIN_DIR);
    // Settings, database and folders of a sandbox of its own, removed at the end.
    suporte::Sandbox::Prepara();
    QApplication app(argc, argv);
    const int rodadas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : Rodadas;
    const QString site = suporte::Sandbox::NovaPasta(QStringLiteral("site"));
    CriaSite(site);
    const QString banco = suporte::CriaConexaoEmpresa(Conexao, 1);
    QStringList versoes;
    for (const TOrvSistema sistema : TodosSistemas) {
        versoes << QStringLiteral("INSERT INTO VERSOES VALUES (%1, 0, '1.0', 0)").arg(Ordinal(sistema) + 1);
    }
    suporte::ExecutaNoBanco(banco, versoes);
    suporte::ServidorRenovex servidor({"--pasta", site, "--chave-acesso", QString::fromLatin1(Chave)},
                                      QStringLiteral(RENOVEX_BIN_DIR "/renovex-servidor"));
    ConfiguraAssistente(servidor.Url(), Chave, Conexao);
    const QString base = suporte::Sandbox::NovaPasta(QStringLiteral("Sistemas"));

    std::vector<Rodada> assistente, roteiro;
    std::vector<double> razoes, razoesProcessador;
    std::printf(
        "rodada  assistente(s)  curl+7z+cp(s)  razão  |  processador: assistente(s)  roteiro(s)  razão\n");
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
        if (rodada % 2) {
            assistente.push_back(PeloAssistente(base));
            roteiro.push_back(PorScript(base));
        } else {
            roteiro.push_back(PorScript(base));
            assistente.push_back(PeloAssistente(base));
        }
        razoes.push_back(assistente.back().segundos / roteiro.back().segundos);
        razoesProcessador.push_back(assistente.back().processador / roteiro.back().processador);
        std::printf("%6d  %13.3f  %13.3f  %5.3f  |  %27.3f  %10.3f  %5.3f\n", rodada,
                    assistente.back().segundos, roteiro.back().segundos, razoes.back(),
                    assistente.back().processador, roteiro.back().processador, razoesProcessador.back());
    }
    const auto segundos = [](const std::vector<Rodada>& rodadas) {
        std::vector<double> valores;
        for (const Rodada& r : rodadas) {
            valores.push_back(r.segundos);
        }
        return Mediana(valores);
    };
    std::printf("mediana %12.3f  %13.3f  %5.3f  |  %51.3f  (alvo: razão <= 0,6)\n", segundos(assistente),
                segundos(roteiro), Mediana(razoes), Mediana(razoesProcessador));
    return 0;
}
