// Signing 1000 fiscal documents of about 10 KB with an A1 RSA-2048 key in one
// renovex-assina run, against the bare RSA-2048 signatures of the same key
// by OpenSSL over the same documents, measured in the same run. The ratio
// shows what canonicalisation and the XML work cost on top of the signature
// that no signer can avoid.
#include "certs/BancoCertificados.h"
#include "certs/OrvCertificados.h"
#include "certs/OrvHashAssinatura.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Relogio = std::chrono::steady_clock;

constexpr int Documentos = 1000;
constexpr int RodadasPadrao = 5;

double Segundos(Relogio::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A note with enough items to weigh about 10 KB.
QByteArray Nota(int Numero) {
    QString itens;
    for (int i = 1; itens.size() < 9500; ++i)
        itens += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%1</cProd><xProd>Pão francês nº %1 — fornada "
                                "da manhã</xProd><NCM>19059090</NCM><CFOP>5102</CFOP><uCom>KG</uCom>"
                                "<qCom>1.0000</qCom><vUnCom>12.50</vUnCom><vProd>12.50</vProd></prod></det>")
                     .arg(i);
    return QStringLiteral(
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\">"
               "<emit><CNPJ>11222333000181</CNPJ><xNome>Padaria São João</xNome></emit>%2</infNFe>"
               "<Signature></Signature></NFe>")
        .arg(Numero)
        .arg(itens)
        .toUtf8();
}

double AssinaturasOpenSsl(EVP_PKEY* Chave, const std::vector<QByteArray>& Notas) {
    const auto inicio = Relogio::now();
    std::vector<unsigned char> assinatura(512);
    for (const QByteArray& nota : Notas) {
        EVP_MD_CTX* contexto = EVP_MD_CTX_new();
        size_t tamanho = assinatura.size();
        EVP_DigestSignInit(contexto, nullptr, EVP_sha256(), nullptr, Chave);
        EVP_DigestSign(contexto, assinatura.data(), &tamanho,
                       reinterpret_cast<const unsigned char*>(nota.data()), static_cast<size_t>(nota.size()));
        EVP_MD_CTX_free(contexto);
    }
    return Segundos(Relogio::now() - inicio);
}

// The same signatures by the key where the store keeps it: NSS's software
// token signs, as it does for renovex-assina.
double AssinaturasNss(const TCertificado& Cert, const std::vector<QByteArray>& Notas) {
    const auto inicio = Relogio::now();
    for (const QByteArray& nota : Notas)
        TCertFuncs::CalcHashCNG(&Cert, nota, sha256, true, QString());
    return Segundos(Relogio::now() - inicio);
}

double RenovexAssina(const QStringList& Argumentos) {
    QProcess processo;
    const auto inicio = Relogio::now();
    processo.start(QStringLiteral(RENOVEX_BIN_DIR "/renovex-assina"), Argumentos);
    processo.waitForFinished(-1);
    const double segundos = Segundos(Relogio::now() - inicio);
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0) {
        std::fprintf(stderr, "renovex-assina falhou: %s\n", processo.readAllStandardError().constData());
        std::exit(1);
    }
    return segundos;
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
        notas.push_back(Nota(i));
        const QString arquivo = entradas + QStringLiteral("/nota%1.xml").arg(i, 4, 10, QLatin1Char('0'));
        QFile saida(arquivo);
        saida.open(QIODevice::WriteOnly);
        saida.write(notas.back());
        argumentos << arquivo;
    }
    argumentos << QStringLiteral("--saida") << suporte::Sandbox::NovaPasta(QStringLiteral("assinadas"));
    const TCertificados lista(QStringLiteral("0D01"));
    std::printf("%d documentos de %lld bytes\n\n"
                "rodada  renovex-assina(s)  OpenSSL RSA(s)  razão  NSS RSA(s)  razão NSS\n",
                Documentos, static_cast<long long>(notas.front().size()));
    std::vector<double> nossos, brutos, nss, razoes, razoesNss;
    for (int rodada = 1; rodada <= rodadas; ++rodada) {
        nossos.push_back(RenovexAssina(argumentos));
        brutos.push_back(AssinaturasOpenSsl(chave.get(), notas));
        nss.push_back(AssinaturasNss(*lista.Items(0), notas));
        razoes.push_back(nossos.back() / brutos.back());
        razoesNss.push_back(nossos.back() / nss.back());
        std::printf("%6d  %17.3f  %14.3f  %5.2f  %10.3f  %9.2f\n", rodada, nossos.back(), brutos.back(),
                    razoes.back(), nss.back(), razoesNss.back());
    }
    std::printf("mediana %16.3f  %14.3f  %5.2f  %10.3f  %9.2f  (alvo: razão <= 1,5)\n", Mediana(nossos),
                Mediana(brutos), Mediana(razoes), Mediana(nss), Mediana(razoesNss));
    return 0;
}
