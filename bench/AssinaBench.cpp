// Signing 1000 fiscal documents of about 10 KB with an A1 RSA-2048 key in one
// renovex-assina run, against the bare RSA-2048 signatures of the same key
// by OpenSSL over the same documents, measured in the same run. The ratio
// shows what canonicalisation and the XML work cost on top of the signature
// that no signer can avoid. Each round signs into a new folder (the last
// round's removed and the disk flushed first), as a day's documents are
// signed, then signs the same documents again over those outputs: replacing
// files costs what the disk takes to free the old ones, which is the disk's
// more than the signer's, and is shown beside.
#include "certs/BancoCertificados.h"
#include "certs/NotaDezKB.h"
#include "certs/OrvCertificados.h"
#include "certs/OrvHashAssinatura.h"
#include "certs/Xmlsec.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

constexpr int Documentos = 1000;
constexpr int RodadasPadrao = 5;

double Segundos(Relogio::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The wall-clock time, and the processor time spent in it: on a machine
// shared with other work the first depends on what else runs, the second
// much less.
struct TTempo {
    double Parede = 0;
    double Processador = 0;
};

double ProcessadorDaThread() {
    timespec agora{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &agora);
    return static_cast<double>(agora.tv_sec) + static_cast<double>(agora.tv_nsec) / 1e9;
}

double ProcessadorDosFilhos() {
    rusage uso{};
    getrusage(RUSAGE_CHILDREN, &uso);
    const auto segundos = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return segundos(uso.ru_utime) + segundos(uso.ru_stime);
}

TTempo AssinaturasOpenSsl(EVP_PKEY* Chave, const std::vector<QByteArray>& Notas) {
    const auto inicio = Relogio::now();
    const double processador = ProcessadorDaThread();
    std::vector<unsigned char> assinatura(512);
    for (const QByteArray& nota : Notas) {
        EVP_MD_CTX* contexto = EVP_MD_CTX_new();
        size_t tamanho = assinatura.size();
        EVP_DigestSignInit(contexto, nullptr, EVP_sha256(), nullptr, Chave);
        EVP_DigestSign(contexto, assinatura.data(), &tamanho,
                       reinterpret_cast<const unsigned char*>(nota.data()), static_cast<size_t>(nota.size()));
        EVP_MD_CTX_free(contexto);
    }
    return {Segundos(Relogio::now() - inicio), ProcessadorDaThread() - processador};
}

// The same signatures through the default engine (TCertFuncs::CalcHashCNG):
// the key as renovex-assina holds it, in OpenSSL's memory once the store has
// let it out.
double AssinaturasMotor(const TCertificado& Cert, const std::vector<QByteArray>& Notas) {
    const auto inicio = Relogio::now();
    for (const QByteArray& nota : Notas)
        TCertFuncs::CalcHashCNG(&Cert, nota, sha256, true, QString());
    return Segundos(Relogio::now() - inicio);
}

TTempo RenovexAssina(const QStringList& Argumentos) {
    QProcess processo;
    const auto inicio = Relogio::now();
    const double processador = ProcessadorDosFilhos();
    processo.start(QStringLiteral(RENOVEX_BIN_DIR "/renovex-assina"), Argumentos);
    processo.waitForFinished(-1);
    const TTempo tempo{Segundos(Relogio::now() - inicio), ProcessadorDosFilhos() - processador};
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0) {
        std::fprintf(stderr, "renovex-assina falhou: %s\n", processo.readAllStandardError().constData());
        std::exit(1);
    }
    return tempo;
}

double Mediana(std::vector<double> Valores) {
    std::sort(Valores.begin(), Valores.end());
    return Valores[Valores.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    suporte::Sandbox::Prepara();
    QCoreApplication aplicacao(argc, argv);
    const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : RodadasPadrao;
    certs_teste::BancoCertificados banco;
    const certs_teste::Chave chave(EVP_RSA_gen(2048));
    banco.Adiciona(certs_teste::Modelo{.nome = "PADARIA", .serial = "0D01", .bitsRsa = 2048}, chave.get());

    const QString entradas = suporte::Sandbox::NovaPasta(QStringLiteral("notas"));
    std::vector<QByteArray> notas;
    QStringList argumentos = {"--certificado", "0D01", "--elemento", "infNFe", "--uri", "#NFe1"};
    for (int i = 0; i < Documentos; ++i) {
        notas.push_back(certs_teste::NotaDezKB(i));
        const QString arquivo = entradas + QStringLiteral("/nota%1.xml").arg(i, 4, 10, QLatin1Char('0'));
        QFile saida(arquivo);
        saida.open(QIODevice::WriteOnly);
        saida.write(notas.back());
        argumentos << arquivo;
    }
    const TCertificados lista(QStringLiteral("0D01"));
    // The processor ratio spreads renovex-assina's time over the cores it
    // signs on: what the wall-clock ratio comes to on a machine of its own.
    const unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
    std::printf(
        "%d documentos de %lld bytes, %u núcleos\n\n"
        "          saídas novas                          |  substituindo as saídas  |\n"
        "rodada  renovex-assina(s)  OpenSSL RSA(s)  razão  |  renovex-assina(s)  razão  |  motor RSA(s)  |  "
        "processador, saídas novas: renovex-assina(s)  OpenSSL(s)  razão por núcleo\n",
        Documentos, static_cast<long long>(notas.front().size()), nucleos);
    std::vector<double> nossos, substituindo, brutos, motor, razoes, razoesSubstituindo, razoesProcessador;
    QString assinadas;
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
        if (!assinadas.isEmpty())
            QDir(assinadas).removeRecursively();
        ::sync();
        assinadas = suporte::Sandbox::NovaPasta(QStringLiteral("assinadas"));
        const QStringList comSaida = argumentos + QStringList{QStringLiteral("--saida"), assinadas};
        const TTempo nosso = RenovexAssina(comSaida);
        const TTempo bruto = AssinaturasOpenSsl(chave.get(), notas);
        const TTempo denovo = RenovexAssina(comSaida);
        nossos.push_back(nosso.Parede);
        substituindo.push_back(denovo.Parede);
        brutos.push_back(bruto.Parede);
        motor.push_back(AssinaturasMotor(*lista.Items(0), notas));
        razoes.push_back(nosso.Parede / bruto.Parede);
        razoesSubstituindo.push_back(denovo.Parede / bruto.Parede);
        razoesProcessador.push_back(nosso.Processador / nucleos / bruto.Processador);
        std::printf("%6d  %17.3f  %14.3f  %5.2f  |  %17.3f  %5.2f  |  %12.3f  |  %43.3f  %10.3f  %16.2f\n",
                    rodada, nosso.Parede, bruto.Parede, razoes.back(), denovo.Parede,
                    razoesSubstituindo.back(), motor.back(), nosso.Processador, bruto.Processador,
                    razoesProcessador.back());
    }
    std::printf("mediana %16.3f  %14.3f  %5.2f  |  %17.3f  %5.2f  |  %12.3f  |  %72.2f\n"
                "(alvo: razão com saídas novas <= 1,0)\n",
                Mediana(nossos), Mediana(brutos), Mediana(razoes), Mediana(substituindo),
                Mediana(razoesSubstituindo), Mediana(motor), Mediana(razoesProcessador));
    // The timed run did the whole work: its signatures verify.
    for (const QString& nome : {QStringLiteral("nota0000.xml"), QStringLiteral("nota0999.xml")}) {
        QFile assinada(assinadas + QLatin1Char('/') + nome);
        assinada.open(QIODevice::ReadOnly);
        const auto resultado = certs_teste::VerificaComXmlsec(assinada.readAll(), banco.ArquivoAutoridade(),
                                                              QStringLiteral("infNFe"));
        std::printf("xmlsec1 %s: %s\n", qPrintable(nome), resultado.Ok ? "verificada" : "RECUSADA");
        if (!resultado.Ok)
            return 1;
    }
    return 0;
}
