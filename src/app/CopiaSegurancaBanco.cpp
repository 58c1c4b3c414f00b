#include "app/CopiaSegurancaBanco.h"

#include "db/CopiaBanco.h"
#include "platform/OrvExcecoes.h"
#include "util/ConfiguracaoRenovex.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProgressBar>
#include <QStorageInfo>

namespace {

// Room left beside the two files: the file system's own needs, the record.
constexpr qint64 Folga = 16 * 1024 * 1024;

QString Megabytes(qint64 Bytes) {
    return QString::number(double(Bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// The bar of the installation page follows the copy, then its check.
TPulsoCopia Pulso(TContextoAtualizacao& Contexto) {
    return [&Contexto](qint64 Feito, qint64 Total) {
        if (QProgressBar* barra = Contexto.BarraExtracao()) {
            barra->setValue(Total > 0 ? int(Feito * 100 / Total) : 0);
        }
        QCoreApplication::processEvents();
    };
}

void ConfereEspaco(const QString& Pasta, qint64 Tamanho) {
    const qint64 necessario = EspacoParaCopia(Tamanho);
    const qint64 livre = QStorageInfo(Pasta).bytesAvailable();
    if (livre < necessario) {
        throw EOrvErro(QStringLiteral("espaço insuficiente em %1 (são necessários %2, há %3 livres).")
                           .arg(Pasta, Megabytes(necessario), Megabytes(livre)));
    }
}

// Makes and checks the copy; raises EOrvErro with the reason when it cannot.
void CopiaEVerifica(TContextoAtualizacao& Contexto, TExecucaoGuardada& Guardada) {
    TConexaoBanco conexao;
    conexao.SetConnectionDefName(Guardada.Conexao);
    const TAlvoBanco Alvo = conexao.Alvo();
    const QString local = LocalBanco(Alvo.Servidor, Alvo.Banco);
    ConfereEspaco(Guardada.Pasta, TamanhoBanco(Alvo));
    Contexto.EtapaInstalacao(QStringLiteral("Fazendo cópia de segurança do banco de dados..."));
    Contexto.Log(QStringLiteral("Cópia de segurança do banco de dados ") + local + QStringLiteral(" em ") +
                 Guardada.ArquivoBanco());
    CopiaBanco(Alvo, Guardada.ArquivoBanco(), Pulso(Contexto));
    Contexto.EtapaInstalacao(QStringLiteral("Verificando cópia de segurança do banco de dados..."));
    Contexto.Log(QStringLiteral("Verificando cópia de segurança ") + Guardada.ArquivoBanco());
    VerificaCopia(Alvo, Guardada.ArquivoBanco(), Guardada.Pasta + QStringLiteral("/verificacao.fdb"),
                  Pulso(Contexto));
    MarcaBancoCopiado(Guardada);
    Contexto.Log(QStringLiteral("Cópia de segurança verificada: ") + Guardada.ArquivoBanco());
}

// Without a copy: the person decides in manual mode, automatic mode stops.
bool SemCopia(TContextoAtualizacao& Contexto, const QString& Falha) {
    if (Contexto.Automatico()) {
        Contexto.LogErro(Falha + QStringLiteral("\nNenhum sistema foi atualizado."));
        Contexto.CancelaAtualizacao();
        return false;
    }
    Contexto.Log(Falha);
    if (Contexto.Confirma(QStringLiteral("Aviso: ") + Falha +
                              QStringLiteral("\nSem ela a atualização não poderá ser desfeita. Deseja "
                                             "continuar a instalação mesmo assim?"),
                          {mbNo, mbYes}) != mrYes) {
        Contexto.Log(QStringLiteral("Instalação cancelada: sem cópia de segurança do banco de dados."));
        Contexto.CancelaAtualizacao();
        return false;
    }
    Contexto.Log(QStringLiteral("Instalação continua sem cópia de segurança do banco de dados."));
    return true;
}

} // namespace

qint64 EspacoParaCopia(qint64 Tamanho) {
    return 2 * Tamanho + Folga;
}

bool CopiaSegurancaBanco(TContextoAtualizacao& Contexto, const QString& Conexao,
                         std::optional<TExecucaoGuardada>& Guardada) {
    const QString pastaCopias = ConfiguracaoRenovex::PastaCopias();
    QString falha;
    try {
        Guardada = IniciaExecucaoGuardada(pastaCopias, Conexao, QDateTime::currentDateTime());
        CopiaEVerifica(Contexto, *Guardada);
        // Older runs go only once this one holds what undoes it.
        PodaExecucoesGuardadas(pastaCopias, ConfiguracaoRenovex::CopiasMantidas());
    } catch (const EOrvErro& erro) {
        falha = QStringLiteral("Não foi possível fazer a cópia de segurança do banco de dados: ") +
                erro.Mensagem();
        if (Guardada) {
            // A copy that failed its check is no copy: it must not be taken for one.
            QFile::remove(Guardada->ArquivoBanco());
        }
    }
    Contexto.EtapaInstalacao(QString());
    if (QProgressBar* barra = Contexto.BarraExtracao()) {
        barra->setValue(0);
    }
    if (falha.isEmpty() || SemCopia(Contexto, falha)) {
        return true;
    }
    // The run ends before anything was replaced: there is nothing to undo.
    if (Guardada) {
        try {
            ApagaExecucaoGuardada(*Guardada);
        } catch (const EOrvErro&) {
            // An empty record left behind undoes nothing; the run's end matters more.
        }
        Guardada.reset();
    }
    return false;
}
