// An installed system of the tests and the demo. Started by the updater with
// "/ATAUTO=" and a connection name, it converts the company database as the
// maker's systems do: its row of VERSOES gets the new revision and status 1.
// Every run appends its arguments, one per field, to "conversoes.log" beside
// the program, so that the tests see how it was started.
//
// One build serves every system and version: what a copy stands for is in a
// line at the end of its file, "#renovex-conversor:SIGLA:REVISAO[:SAIDA[:MS[:ESTRAGA]]]"
// (exit code, a negative one -N to be killed by signal N as it starts, how
// long the conversion takes, and 1 for a conversion that goes wrong halfway:
// it deletes the other systems' rows of VERSOES and every row of ACESSOS
// before it ends with its exit code),
// as the demo and the tests write it after the program's own bytes.
// Started with "--ocupa MS" it only keeps its file busy for that long.
#include "db/ConexaoBanco.h"
#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "db/SenhaConexao.h"
#include "platform/OrvExcecoes.h"
#include "sistemas/OrvTypes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>
#include <csignal>

namespace {

struct Identidade {
    QString sigla;
    qint64 revisao = 0;
    int saida = 0;
    unsigned long espera = 0; // ms the conversion takes
    bool estraga = false;     // the conversion damages the database
};

Identidade LeIdentidade(const QString& programa) {
    QFile arquivo(programa);
    Identidade identidade;
    if (!arquivo.open(QIODevice::ReadOnly) || !arquivo.seek(std::max<qint64>(0, arquivo.size() - 256))) {
        return identidade;
    }
    const QByteArray fim = arquivo.readAll();
    const qsizetype marca = fim.lastIndexOf("#renovex-conversor:");
    if (marca < 0) {
        return identidade;
    }
    const QStringList campos = QString::fromLatin1(fim.mid(marca)).trimmed().split(QLatin1Char(':'));
    identidade.sigla = campos.value(1);
    identidade.revisao = campos.value(2).toLongLong();
    identidade.saida = campos.value(3).toInt();
    identidade.espera = campos.value(4).toULong();
    identidade.estraga = campos.value(5) == QLatin1String("1");
    return identidade;
}

void RegistraExecucao(const QString& programa, const QStringList& argumentos) {
    QFile log(QFileInfo(programa).absolutePath() + QStringLiteral("/conversoes.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream(&log) << argumentos.join(QLatin1Char('\t')) << '\n';
    }
}

void Converte(const QString& conexao, const Identidade& identidade) {
    FDManager().SetArquivoDrivers(ArquivoDrivers());
    FDManager().SetArquivoConexoes(ArquivoConexoes());
    FDManager().CarregaDrivers();
    FDManager().CarregaConexoes();
    RestauraSenhas();
    TConexaoBanco banco;
    banco.SetConnectionDefName(conexao);
    TConsultaBanco sql(banco);
    sql.SetSQL(
        {QStringLiteral("UPDATE VERSOES SET VERSAO=:V, STATUS=1"), QStringLiteral("WHERE SISTEMA=:S")});
    sql.SetParametro(QStringLiteral("V"), identidade.revisao);
    sql.SetParametro(QStringLiteral("S"), NumeroSistema(identidade.sigla));
    sql.ExecSQL();
    if (identidade.estraga) {
        sql.SetSQL({QStringLiteral("DELETE FROM VERSOES WHERE SISTEMA<>:S")});
        sql.SetParametro(QStringLiteral("S"), NumeroSistema(identidade.sigla));
        sql.ExecSQL();
        sql.SetSQL({QStringLiteral("DELETE FROM ACESSOS")});
        sql.ExecSQL();
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication aplicacao(argc, argv);
    const QString programa = QCoreApplication::applicationFilePath();
    const QStringList argumentos = aplicacao.arguments().mid(1);
    if (argumentos.value(0) == QLatin1String("--ocupa")) {
        QThread::msleep(argumentos.value(1).toULong());
        return 0;
    }
    const Identidade identidade = LeIdentidade(programa);
    // Killed before doing anything, as a program that crashes as it starts.
    if (identidade.saida < 0) {
        std::raise(-identidade.saida);
    }
    RegistraExecucao(programa, argumentos);
    const QString prefixo = QStringLiteral("/ATAUTO=");
    if (argumentos.value(0).startsWith(prefixo) && !identidade.sigla.isEmpty()) {
        QThread::msleep(identidade.espera);
        try {
            Converte(argumentos[0].mid(prefixo.size()), identidade);
        } catch (const EOrvErro& erro) {
            QTextStream(stderr) << erro.Mensagem() << '\n';
            return 2;
        }
    }
    return identidade.saida;
}
