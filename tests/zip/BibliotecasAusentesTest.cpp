// The ZIP engine on a machine where libdivsufsort and nettle cannot be
// loaded: this unit runs with libraries of their names that hold none of
// their functions found first. Programs that link the engine still start;
// a delta or a WinZip AES entry fails naming the library, and the rest works.
#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "support/ZipTeste.h"
#include "zip/ArquivoZip.h"
#include "zip/DiferencaProgramas.h"

#include <QDir>
#include <gtest/gtest.h>

using suporte::Sandbox;
using Cifra = suporte::EntradaTeste::Cifra;

namespace {

const QByteArray Senha = "lakrun";

// The error text of Acao, empty when it raises none.
QString MensagemDe(const std::function<void()>& Acao) {
    try {
        Acao();
    } catch (const EOrvErro& erro) {
        return erro.Mensagem();
    }
    return {};
}

QString Extrai(const QString& Arquivo, const QString& Destino) {
    return MensagemDe([&] {
        compactacao::ArquivoZip zip = compactacao::ArquivoZip::Abre(Arquivo);
        zip.DefineSenha(QString::fromUtf8(Senha));
        const std::atomic<bool> parar{false};
        zip.ExtraiTudo(Destino, true, {}, parar);
    });
}

} // namespace

TEST(SemBibliotecas, ADeltaFailsNamingTheSuffixSortingLibrary) {
    const QByteArray anterior = suporte::ConteudoDePrograma(200000, 1);
    const QByteArray novo = suporte::ConteudoDePrograma(200000, 2);
    // Asked twice: a failed load is not retried into a crash.
    for (int vez = 0; vez < 2; ++vez)
        EXPECT_EQ(MensagemDe([&] { compactacao::ComparaProgramas(anterior, novo); }).toStdString(),
                  "Não foi possível carregar a biblioteca libdivsufsort.so.3.");
}

TEST(SemBibliotecas, AnAesEntryFailsNamingNettleAndTheTraditionalCipherStillWorks) {
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("zip"));
    const QString aes = pasta + QStringLiteral("/aes.zip");
    suporte::CriaZip(aes, {{QStringLiteral("PROG.EXE"), QByteArray(50000, 'x'), Cifra::Aes256}}, Senha);
    const QString destinoAes = Sandbox::NovaPasta(QStringLiteral("destino-aes"));
    const QString erro = Extrai(aes, destinoAes);
    EXPECT_TRUE(erro.contains(QStringLiteral("Não foi possível carregar a biblioteca libnettle.so.8.")))
        << erro.toStdString();
    EXPECT_TRUE(QDir(destinoAes).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    const QString pkware = pasta + QStringLiteral("/pkware.zip");
    suporte::CriaZip(pkware, {{QStringLiteral("PROG.EXE"), QByteArray(50000, 'y'), Cifra::Pkware}}, Senha);
    const QString destino = Sandbox::NovaPasta(QStringLiteral("destino"));
    ASSERT_EQ(Extrai(pkware, destino).toStdString(), "");
    EXPECT_EQ(suporte::LeArquivo(destino + QStringLiteral("/PROG.EXE")), QByteArray(50000, 'y'));
}
