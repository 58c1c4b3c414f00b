#include "db/CopiaBanco.h"

#include "platform/OrvExcecoes.h"
#include "support/Sandbox.h"
#include "support/db/BancoEmpresa.h"
#include "support/db/ServidorFirebird.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

using suporte::Sandbox;

namespace {

// Rows enough to fill a few hundred pages, so that a copy that stopped short
// or a damaged page is seen.
const QStringList Linhas = {
    QStringLiteral("CREATE TABLE \"Notas fiscais\" (ID INTEGER, TEXTO VARCHAR(200))"),
    QStringLiteral(
        "INSERT INTO \"Notas fiscais\" SELECT FIRST 20000 ROW_NUMBER() OVER (), LPAD('', 180, 'x') "
        "FROM RDB$TYPES A CROSS JOIN RDB$TYPES B"),
    QStringLiteral("INSERT INTO VERSOES VALUES (1, 310, '3.10', 0)")};

// The company database on the embedded engine or on a server of the test's own.
class CopiaBancoTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const bool servidor = GetParam();
        if (servidor) {
            FServidor = std::make_unique<suporte::ServidorFirebird>();
        }
        FPasta = servidor ? FServidor->PastaDados() : Sandbox::NovaPasta(QStringLiteral("bancos"));
        FAlvo.Banco = FPasta + QStringLiteral("/EMPRESA.FDB");
        suporte::CriaBancoEmpresa(FAlvo.Banco);
        suporte::ExecutaNoBanco(FAlvo.Banco, Linhas);
        FAlvo.Usuario = QStringLiteral("SYSDBA");
        if (servidor) {
            FAlvo.Servidor = FServidor->Servidor();
            FAlvo.Senha = suporte::ServidorFirebird::Senha();
        }
    }

    TAlvoBanco Em(const QString& Banco) const {
        TAlvoBanco alvo = FAlvo;
        alvo.Banco = Banco;
        return alvo;
    }

    std::unique_ptr<suporte::ServidorFirebird> FServidor;
    QString FPasta;
    TAlvoBanco FAlvo;
};

TEST_P(CopiaBancoTest, CopiaVerificadaRestauraAsMesmasLinhas) {
    const QString copia = FPasta + QStringLiteral("/copia.nbk");
    qint64 ultimo = -1;
    qint64 total = 0;
    CopiaBanco(FAlvo, copia, [&](qint64 Feito, qint64 Total) {
        EXPECT_GE(Feito, ultimo);
        ultimo = Feito;
        total = Total;
    });
    EXPECT_EQ(total, TamanhoBanco(FAlvo));
    EXPECT_EQ(ultimo, total);

    const QString rascunho = FPasta + QStringLiteral("/rascunho.fdb");
    EXPECT_NO_THROW(VerificaCopia(FAlvo, copia, rascunho, {}));
    EXPECT_FALSE(QFileInfo::exists(rascunho));

    // Restored into a new file: the rows are those of the database.
    const QString novo = FPasta + QStringLiteral("/NOVO.FDB");
    RestauraCopia(Em(novo), copia, {});
    FServidor.reset(); // the file is read by this process's own engine below
    EXPECT_EQ(suporte::ValorNoBanco(novo, QStringLiteral("SELECT COUNT(*) AS VALOR FROM \"Notas fiscais\"")),
              20000);
    EXPECT_EQ(suporte::ValorNoBanco(novo, QStringLiteral("SELECT VERSAO AS VALOR FROM VERSOES")), 310);
}

// A copy damaged after it was written, one cut short, and one that is no copy
// at all: the verification refuses each, and leaves no scratch file behind.
TEST_P(CopiaBancoTest, VerificacaoRecusaCopiaDanificada) {
    const QString copia = FPasta + QStringLiteral("/copia.nbk");
    CopiaBanco(FAlvo, copia, {});
    const QByteArray inteira = [&] {
        QFile arquivo(copia);
        EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly));
        return arquivo.readAll();
    }();
    struct Caso {
        const char* nome;
        QByteArray conteudo;
    };
    QByteArray riscada = inteira;
    riscada.replace(riscada.size() / 2, 3000, QByteArray(3000, '\x55'));
    const Caso casos[] = {
        {"página riscada", riscada},
        {"cortada ao meio", inteira.left(inteira.size() / 2)},
        {"outro arquivo", QByteArray(64 * 1024, 'z')},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString danificada = FPasta + QStringLiteral("/danificada.nbk");
        QFile arquivo(danificada);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        arquivo.write(caso.conteudo);
        arquivo.close();
        const QString rascunho = FPasta + QStringLiteral("/rascunho.fdb");
        EXPECT_THROW(VerificaCopia(FAlvo, danificada, rascunho, {}), EOrvErro);
        EXPECT_FALSE(QFileInfo::exists(rascunho));
    }
}

INSTANTIATE_TEST_SUITE_P(EmbutidoEServidor, CopiaBancoTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Servidor" : "Embutido"; });

} // namespace
