// The whole download phase of the wizard against `curl` fetching the same
// fifteen packages of 20 MiB one after the other, from the real
// renovex-servidor on 127.0.0.1, several rounds in rotating order. The
// packages are signed: the phase runs once with the maker's key pinned (every
// package verified) and once without (the published digest checked). Prints
// the time ratios, the interface thread's CPU during the phase, and what the
// verification costs beyond the digest check on the same files.
#include "Medidas.h"
#include "app/UnitAtualizaMain.h"
#include "app/VerificaPacoteBaixado.h"
#include "net/OrvServidor.h"
#include "platform/LacoEventos.h"
#include "platform/RegistryStore.h"
#include "sistemas/ChaveEd25519.h"
#include "sistemas/DeclaracaoPacote.h"
#include "sistemas/ResumoPacote.h"
#include "sistemas/VerificacaoPacote.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"
#include "support/db/BancoEmpresa.h"
#include "util/ConfiguracaoAssinatura.h"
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
#include <optional>
#include <vector>

namespace {

using namespace medidas;

constexpr qint64 TamanhoPacote = 20LL * 1024 * 1024;
constexpr int Rodadas = 5;
const QByteArray Chave = "chave-do-bench";

// Fifteen packages signed by Fabricante, as its release tool signs them.
bool CriaSite(const QString& pasta, const ParChavesEd25519& Fabricante) {
    QByteArray ini;
    QByteArray bloco(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gerador(7);
    for (const TOrvSistema sistema : TodosSistemas) {
        const QString arquivo = pasta + QLatin1Char('/') + PacoteSistema(sistema);
        QFile pacote(arquivo);
        if (!pacote.open(QIODevice::WriteOnly))
            return false;
        for (qint64 escrito = 0; escrito < TamanhoPacote; escrito += bloco.size()) {
            gerador.fillRange(reinterpret_cast<quint32*>(bloco.data()), bloco.size() / 4);
            if (pacote.write(bloco) != bloco.size())
                return false;
        }
        pacote.close();
        const DeclaracaoPacote declaracao{Sigla(sistema),
                                          QStringLiteral("1.0"),
                                          0,
                                          QStringLiteral("2024-05-17 10:30:05"),
                                          TamanhoPacote,
                                          ResumoPacote(arquivo).value_or(QString())};
        ini += "[" + Sigla(sistema).toLatin1() + "]\r\nVersao=1.0\r\nDB=0\r\nData=2024-05-17 10:30:05\r\n" +
               "Assinatura=" + AssinaEd25519(Fabricante.privadaPem, TextoDeclaracao(declaracao)).toHex() +
               "\r\n";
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

// The maker's key pinned on this machine, or nothing pinned.
void FixaChave(const std::optional<QByteArray>& Publica) {
    plataforma::RegistryStore maquina(plataforma::RaizRegistro::LocalMachine);
    const QString chave = QStringLiteral("Software\\Orvanta\\Renovex");
    if (Publica)
        maquina.GravaValor(chave, QStringLiteral("ChavesPublicas"),
                           plataforma::ValorRegistro::MultiTexto({TextoChavePublica(*Publica)}));
    else
        maquina.ApagaValor(chave, QStringLiteral("ChavesPublicas"));
}

// What the verification adds to the phase, on the packages one phase left in
// its work folder (read from the page cache, as right after a download): the
// whole VerificaPacoteBaixado against the digest check the phase makes without
// a key (both read the file on a worker thread, in alternating order), and the
// part that reads no file (the signature of the statement and the date
// installed in the user's store).
struct Custo {
    double verificacao = 0;
    double resumo = 0;
    double semArquivo = 0;
};

Custo CustoDaVerificacao(const TExecucaoAtualizacao& Execucao, const ChavesPublicas& Chaves) {
    Custo custo;
    for (std::size_t i = 0; i < Execucao.Itens.size(); ++i) {
        const TItemAtualizacao& item = Execucao.Itens[i];
        const QString arquivo = Execucao.PastaTemp + item.Pacote;
        const auto resumo = [&] {
            const Relogio::time_point inicio = Relogio::now();
            if (!plataforma::EmSegundoPlano([&] { return ResumoPacote(arquivo); }))
                std::fprintf(stderr, "Pacote ilegível: %s\n", qPrintable(arquivo));
            custo.resumo += Segundos(Relogio::now() - inicio);
        };
        const auto verificacao = [&] {
            const Relogio::time_point inicio = Relogio::now();
            if (const QString motivo = VerificaPacoteBaixado(item, arquivo, Chaves); !motivo.isEmpty())
                std::fprintf(stderr, "Pacote recusado: %s\n", qPrintable(motivo));
            custo.verificacao += Segundos(Relogio::now() - inicio);
        };
        if (i % 2) {
            resumo();
            verificacao();
        } else {
            verificacao();
            resumo();
        }
        const Relogio::time_point inicio = Relogio::now();
        const DeclaracaoPacote declaracao = DeclaracaoDoItem(item);
        if (!VerificaAssinatura(declaracao, item.Assinatura, Chaves).isEmpty() ||
            !VerificaRetrocesso(declaracao.Data, DataAssinadaInstalada(declaracao.Sigla)).isEmpty())
            std::fprintf(stderr, "Declaração recusada: %s\n", qPrintable(declaracao.Sigla));
        custo.semArquivo += Segundos(Relogio::now() - inicio);
    }
    return custo;
}

// One run of the phase: a new window with the fifteen systems listed and the
// catalogue read, then the page entered; only the phase is timed. With
// `custo`, the verification of the packages it fetched is timed afterwards.
Medida PelaFase(Custo* custo = nullptr) {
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
    if (custo)
        *custo = CustoDaVerificacao(janela.Execucao(), ChavesPublicasFixadas());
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
    const ParChavesEd25519 fabricante = GeraParChaves();
    if (!pasta.isValid() || !QDir().mkpath(pasta.filePath(QStringLiteral("site"))) ||
        !CriaSite(pasta.filePath(QStringLiteral("site")), fabricante)) {
        std::fprintf(stderr, "Sem espaço para os pacotes de teste em %s\n", qPrintable(pasta.path()));
        return 1;
    }
    QApplication app(argc, argv);
    suporte::ServidorRenovex servidor(
        {"--pasta", pasta.filePath(QStringLiteral("site")), "--chave-acesso", QString::fromLatin1(Chave)},
        QStringLiteral(RENOVEX_BIN_DIR "/renovex-servidor"));
    Configura(pasta.path(), servidor.Url());
    const QString destino = pasta.filePath(QStringLiteral("curl.bin"));

    // Each round runs the three in another order: unsigned phase, signed
    // phase, curl.
    std::vector<double> semChave, comChave, curl, cpu, razaoAssinada;
    Custo custoTotal;
    std::printf("rodada  sem chave(s)  com chave(s)  curl(s)  razão  assinada/sem  CPU da interface\n");
    for (int rodada = 1; rodada <= Rodadas; ++rodada) {
        Medida s{}, a{}, c{};
        Custo custo;
        for (int vez = 0; vez < 3; ++vez) {
            switch ((rodada + vez) % 3) {
            case 0:
                FixaChave(std::nullopt);
                s = PelaFase();
                break;
            case 1:
                FixaChave(fabricante.publica);
                a = PelaFase(&custo);
                break;
            default:
                c = PorCurl(destino);
                break;
            }
        }
        custoTotal.verificacao += custo.verificacao;
        custoTotal.resumo += custo.resumo;
        custoTotal.semArquivo += custo.semArquivo;
        semChave.push_back(s.segundos);
        comChave.push_back(a.segundos);
        curl.push_back(c.segundos);
        razaoAssinada.push_back(a.segundos / s.segundos);
        cpu.push_back(a.cpuInterface / a.segundos * 100);
        std::printf("%6d  %12.3f  %12.3f  %7.3f  %5.3f  %12.3f  %5.2f%%\n", rodada, s.segundos, a.segundos,
                    c.segundos, a.segundos / c.segundos, razaoAssinada.back(), cpu.back());
    }
    std::printf("mediana %11.3f  %12.3f  %7.3f  %5.3f  %12.3f  %5.2f%%  (alvo: razão <= 0,9; CPU < 5%%)\n",
                Mediana(semChave), Mediana(comChave), Mediana(curl), Mediana(comChave) / Mediana(curl),
                Mediana(razaoAssinada), Mediana(cpu));
    // The verification reads each package once, as the digest check does;
    // what it adds is the signature and the user's store, timed apart from
    // the transfers' noise.
    const double fase = Mediana(comChave);
    std::printf("por fase (15 pacotes): verificação %.1f ms, resumo SHA-256 dos mesmos %.1f ms; assinatura e "
                "data instalada %.2f ms = %.3f%% da fase assinada (alvo: < 1%%)\n",
                custoTotal.verificacao / Rodadas * 1000, custoTotal.resumo / Rodadas * 1000,
                custoTotal.semArquivo / Rodadas * 1000, custoTotal.semArquivo / Rodadas / fase * 100);
    return 0;
}
