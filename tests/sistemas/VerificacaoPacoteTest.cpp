#include "sistemas/VerificacaoPacote.h"

#include "sistemas/ChaveEd25519.h"
#include "support/Arquivos.h"
#include "support/ChavesFabricante.h"
#include "support/Sandbox.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using suporte::ChaveDoFabricante;
using suporte::ChaveEstranha;
using suporte::NovaChaveDoFabricante;

namespace {

const QByteArray BytesPacote = "MZ o pacote do KTR";

DeclaracaoPacote Declaracao() {
    return {QStringLiteral("KTR"),
            QStringLiteral("5.3.0.1"),
            121,
            QStringLiteral("2024-05-17 10:30:05"),
            BytesPacote.size(),
            QString::fromLatin1(QCryptographicHash::hash(BytesPacote, QCryptographicHash::Sha256).toHex())};
}

QString Assina(const ParChavesEd25519& Par, const DeclaracaoPacote& D) {
    return QString::fromLatin1(AssinaEd25519(Par.privadaPem, TextoDeclaracao(D)).toHex());
}

} // namespace

// What reaches the updater is the catalogue's tag; each case changes it the
// way an attacker on the web server could, after the maker signed.
TEST(VerificaAssinatura, OnlyTheStatementThePinnedKeySignedPasses) {
    const ChavesPublicas fixada{{ChaveDoFabricante().publica}, {}};
    const QString assinatura = Assina(ChaveDoFabricante(), Declaracao());
    const QString recusa = QStringLiteral("a assinatura não confere");
    struct Caso {
        const char* nome;
        void (*altera)(DeclaracaoPacote&);
    };
    const Caso alteracoes[] = {
        {"Versao changed", [](DeclaracaoPacote& d) { d.Versao = "5.3.0.2"; }},
        {"DB changed", [](DeclaracaoPacote& d) { d.DB = 122; }},
        {"Data changed", [](DeclaracaoPacote& d) { d.Data = "2025-05-17 10:30:05"; }},
        {"Tamanho changed", [](DeclaracaoPacote& d) { d.Tamanho += 1; }},
        {"Sha256 changed",
         [](DeclaracaoPacote& d) { d.Sha256.replace(0, 1, d.Sha256[0] == 'a' ? "b" : "a"); }},
        // KTR's signed package offered as another system's.
        {"served as BQ", [](DeclaracaoPacote& d) { d.Sigla = "BQ"; }},
    };
    EXPECT_EQ(VerificaAssinatura(Declaracao(), assinatura, fixada), QString());
    for (const Caso& caso : alteracoes) {
        SCOPED_TRACE(caso.nome);
        DeclaracaoPacote declaracao = Declaracao();
        caso.altera(declaracao);
        EXPECT_TRUE(VerificaAssinatura(declaracao, assinatura, fixada).startsWith(recusa));
    }
}

TEST(VerificaAssinatura, MissingMalformedOrForeignSignaturesAndPinnedKeys) {
    const DeclaracaoPacote declaracao = Declaracao();
    const QString doFabricante = Assina(ChaveDoFabricante(), declaracao);
    const QString daNova = Assina(NovaChaveDoFabricante(), declaracao);
    struct Caso {
        const char* nome;
        QString assinatura;
        ChavesPublicas chaves;
        QString motivo; // start of the reason; empty: accepted
    };
    const Caso casos[] = {
        {"missing", QString(), {{ChaveDoFabricante().publica}, {}}, "o catálogo não traz a assinatura"},
        {"upper case",
         doFabricante.toUpper(),
         {{ChaveDoFabricante().publica}, {}},
         "a assinatura do catálogo não é"},
        {"short",
         doFabricante.left(126),
         {{ChaveDoFabricante().publica}, {}},
         "a assinatura do catálogo não é"},
        {"not hexadecimal",
         QString(128, QLatin1Char('g')),
         {{ChaveDoFabricante().publica}, {}},
         "a assinatura do catálogo não é"},
        {"by an unpinned key",
         Assina(ChaveEstranha(), declaracao),
         {{ChaveDoFabricante().publica}, {}},
         "a assinatura não confere"},
        {"rotation: old key of two",
         doFabricante,
         {{ChaveDoFabricante().publica, NovaChaveDoFabricante().publica}, {}},
         ""},
        {"rotation: new key of two",
         daNova,
         {{ChaveDoFabricante().publica, NovaChaveDoFabricante().publica}, {}},
         ""},
        {"old key after the rotation ended",
         doFabricante,
         {{NovaChaveDoFabricante().publica}, {}},
         "a assinatura não confere"},
        {"only an entry that is no key", doFabricante, {{}, {"não é chave"}}, "a assinatura não confere"},
        {"a bad entry beside the key", doFabricante, {{ChaveDoFabricante().publica}, {"não é chave"}}, ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString motivo = VerificaAssinatura(declaracao, caso.assinatura, caso.chaves);
        if (caso.motivo.isEmpty()) {
            EXPECT_EQ(motivo, QString());
        } else {
            EXPECT_TRUE(motivo.startsWith(caso.motivo)) << motivo.toStdString();
        }
    }
    DeclaracaoPacote malformada = declaracao;
    malformada.Data = QStringLiteral("2024-05-17 10:30:05 ");
    EXPECT_TRUE(VerificaAssinatura(malformada, doFabricante, {{ChaveDoFabricante().publica}, {}})
                    .startsWith(QStringLiteral(
                        "o catálogo descreve o pacote de forma que não pode ter sido assinada")));
}

TEST(VerificaRetrocesso, OlderThanTheLastInstalledIsRefusedTheSameDateIsAReinstall) {
    struct Caso {
        QString data;
        QString instalada;
        bool aceita;
    };
    const Caso casos[] = {
        {"2024-05-17 10:30:05", "", true},
        {"2024-05-17 10:30:05", "2024-05-17 10:30:05", true},
        {"2024-05-17 10:30:06", "2024-05-17 10:30:05", true},
        {"2025-01-01 00:00:00", "2024-12-31 23:59:59", true},
        {"2024-05-17 10:30:04", "2024-05-17 10:30:05", false},
        {"2023-12-31 23:59:59", "2024-01-01 00:00:00", false},
        {"2024-05-17 10:30:04", "lixo", true}, // an unreadable record is no record
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE((caso.data + " / " + caso.instalada).toStdString());
        const QString motivo = VerificaRetrocesso(caso.data, caso.instalada);
        EXPECT_EQ(motivo.isEmpty(), caso.aceita);
    }
    EXPECT_EQ(VerificaRetrocesso("2024-05-17 10:30:04", "2024-05-17 10:30:05"),
              QStringLiteral("o pacote assinado (Data 2024-05-17 10:30:04) é mais antigo que o instalado "
                             "(Data 2024-05-17 10:30:05)"));
}

TEST(ConfereArquivo, TheFileMustBeTheSignedBytes) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("pacote"));
    const QString arquivo = pasta + QStringLiteral("/AT-KTR.EXE");
    suporte::GravaArquivo(arquivo, BytesPacote);
    EXPECT_EQ(ConfereArquivo(Declaracao(), arquivo), QString());

    QByteArray mesmoTamanho = BytesPacote;
    mesmoTamanho[0] = 'Z';
    suporte::GravaArquivo(arquivo, mesmoTamanho);
    EXPECT_TRUE(
        ConfereArquivo(Declaracao(), arquivo).startsWith(QStringLiteral("o resumo SHA-256 do arquivo")));
    suporte::GravaArquivo(arquivo, BytesPacote + "!");
    EXPECT_EQ(ConfereArquivo(Declaracao(), arquivo),
              QStringLiteral("o arquivo do pacote tem 19 bytes, e o pacote assinado tem 18"));
    EXPECT_TRUE(ConfereArquivo(Declaracao(), pasta + QStringLiteral("/falta"))
                    .startsWith(QStringLiteral("não foi possível ler")));
    EXPECT_EQ(ConfereBytes(Declaracao(), BytesPacote.size(), Declaracao().Sha256.toUpper()), QString());
}

TEST(ChavePublicaDoTexto, OneLineOfBase64Of32Bytes) {
    const QString texto = TextoChavePublica(ChaveDoFabricante().publica);
    EXPECT_EQ(texto.size(), 44);
    EXPECT_EQ(ChavePublicaDoTexto(texto + "\n"), ChaveDoFabricante().publica);
    EXPECT_EQ(ChavePublicaDoTexto(texto.left(40)), std::nullopt);
    EXPECT_EQ(ChavePublicaDoTexto(texto.left(20) + "*" + texto.mid(21)), std::nullopt);
    EXPECT_EQ(ChavePublicaDoTexto(QString::fromLatin1(QByteArray(33, 'x').toBase64())), std::nullopt);
}
