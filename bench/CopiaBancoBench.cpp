// The installation's copy of the company database (nbackup level 0 through
// the service manager, then its check: restored into a scratch file, every
// page validated, every table's rows counted) against Firebird's own
// `gbak -b` of the same database, in rounds that alternate which goes first.
// The database is built here: rows of text that does not compress, with an
// index, up to the size asked (500 MiB unless told).
#include "Medidas.h"
#include "db/CopiaBanco.h"
#include "support/db/BancoEmpresa.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

using medidas::Relogio;
using medidas::Segundos;

namespace {

constexpr int Rodadas = 5;

void ConstroiBanco(const QString& Banco, qint64 Bytes) {
    suporte::CriaBanco(Banco);
    suporte::ExecutaNoBanco(Banco, {QStringLiteral("CREATE TABLE MOVIMENTO (ID BIGINT NOT NULL, HISTORICO "
                                                   "VARCHAR(320), VALOR NUMERIC(15,2))"),
                                    QStringLiteral("CREATE INDEX MOVIMENTO_ID ON MOVIMENTO (ID)")});
    // 100,000 rows a statement: eight UUIDs of text each, which no run-length
    // compression shortens.
    const QString uuids = QStringLiteral("UUID_TO_CHAR(GEN_UUID())");
    QStringList partes(8, uuids);
    const QString insere =
        QStringLiteral("INSERT INTO MOVIMENTO SELECT FIRST 100000 %1 + ROW_NUMBER() OVER (), ") +
        partes.join(QStringLiteral(" || ")) + QStringLiteral(", 1.5 FROM RDB$TYPES A CROSS JOIN RDB$TYPES B");
    qint64 linhas = 0;
    while (QFileInfo(Banco).size() < Bytes) {
        suporte::ExecutaNoBanco(Banco, {insere.arg(linhas)});
        linhas += 100000;
        QTextStream(stderr) << "\r" << linhas << " linhas, " << QFileInfo(Banco).size() / (1024 * 1024)
                            << " MiB" << Qt::flush;
    }
    std::fputc('\n', stderr);
}

double CopiaVerificada(const TAlvoBanco& Alvo, const QString& Pasta, double& Copia) {
    const QString arquivo = Pasta + QStringLiteral("/banco.nbk");
    QFile::remove(arquivo);
    const auto inicio = Relogio::now();
    CopiaBanco(Alvo, arquivo, {});
    Copia = Segundos(Relogio::now() - inicio);
    VerificaCopia(Alvo, arquivo, Pasta + QStringLiteral("/verificacao.fdb"), {});
    return Segundos(Relogio::now() - inicio);
}

double Gbak(const QString& Banco, const QString& Pasta) {
    const QString arquivo = Pasta + QStringLiteral("/banco.fbk");
    QFile::remove(arquivo);
    QProcess gbak;
    const auto inicio = Relogio::now();
    gbak.start(QStringLiteral("gbak"), {"-b", "-user", "SYSDBA", Banco, arquivo});
    if (!gbak.waitForFinished(-1) || gbak.exitCode() != 0) {
        throw std::runtime_error("gbak falhou: " + gbak.readAllStandardError().toStdString());
    }
    return Segundos(Relogio::now() - inicio);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication aplicacao(argc, argv);
    const QStringList argumentos = aplicacao.arguments().mid(1);
    const qint64 mib = argumentos.value(0, QStringLiteral("500")).toLongLong();
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/bench-copia-XXXXXX"));
    // The engine's locks in a folder of this run's, shared with gbak.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(pasta.path() + QStringLiteral("/travas")));
    QDir().mkpath(pasta.path() + QStringLiteral("/travas"));
    TAlvoBanco alvo;
    alvo.Banco = pasta.path() + QStringLiteral("/EMPRESA.FDB");
    alvo.Usuario = QStringLiteral("SYSDBA");
    try {
        ConstroiBanco(alvo.Banco, mib * 1024 * 1024);
        std::printf("banco: %.0f MiB\n", double(QFileInfo(alvo.Banco).size()) / (1024 * 1024));
        std::printf("rodada  cópia+verificação(s)  só a cópia(s)  gbak -b(s)  razão\n");
        std::vector<double> nossas, copias, gbaks, razoes;
        for (int rodada = 1; rodada <= Rodadas; ++rodada) {
            double copia = 0, nossa = 0, deles = 0;
            if (rodada % 2) {
                nossa = CopiaVerificada(alvo, pasta.path(), copia);
                deles = Gbak(alvo.Banco, pasta.path());
            } else {
                deles = Gbak(alvo.Banco, pasta.path());
                nossa = CopiaVerificada(alvo, pasta.path(), copia);
            }
            nossas.push_back(nossa);
            copias.push_back(copia);
            gbaks.push_back(deles);
            razoes.push_back(nossa / deles);
            std::printf("%6d  %20.2f  %13.2f  %10.2f  %5.2f\n", rodada, nossa, copia, deles, nossa / deles);
        }
        std::printf("mediana %20.2f  %13.2f  %10.2f  %5.2f  (alvo: razão <= 1,2)\n", medidas::Mediana(nossas),
                    medidas::Mediana(copias), medidas::Mediana(gbaks), medidas::Mediana(razoes));
    } catch (const std::exception& erro) {
        QTextStream(stderr) << erro.what() << Qt::endl;
        return 1;
    }
    return 0;
}
