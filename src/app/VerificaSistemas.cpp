// Discovery of the installed systems: the first half of "&Avançar".
#include "app/VerificaSistemas.h"

#include "net/OrvServidor.h"
#include "platform/ArquivoIni.h"
#include "platform/OrvExcecoes.h"
#include "util/OrvRegistry.h"
#include "util/OrvUtils.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

QString ChaveRegistroSistema(TOrvSistema Sistema) {
    return QStringLiteral("Software\\Orvanta\\") + ChaveSistema(Sistema);
}

// The installation folder a system registered: the default value of its key.
// Nothing when the key does not exist.
std::optional<QString> PastaRegistrada(TOrvSistema Sistema) {
    TOrvRegistry registro;
    if (!registro.OpenKeyReadOnly(ChaveRegistroSistema(Sistema))) {
        return std::nullopt;
    }
    return registro.ReadString(QString(), QString());
}

// A registered folder counts only when it is an absolute path to a folder: a
// relative name would depend on where the updater happens to be started.
bool PastaExiste(const QString& Pasta) {
    const QFileInfo info(Pasta);
    return info.isAbsolute() && info.isDir();
}

// One discovery: the members of the table in turn, with the system being
// examined at hand to tag the search's log lines.
class TDescoberta {
public:
    TDescoberta(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao, TBancoAtualizacao& Banco)
        : FContexto(Contexto), FExecucao(Execucao), FBanco(Banco) {}

    void Executa();

private:
    bool VerificaSistema(TOrvSistema Sistema);
    bool VerificaPastaRegistrada(TOrvSistema Sistema, const QString& Pasta);
    void ProcuraSistema(TOrvSistema Sistema, bool ChaveExiste);
    void IncluiSistema(TOrvSistema Sistema, const QString& Local);
    bool PedePastaBaseAoUsuario();

    TContextoAtualizacao& FContexto;
    TExecucaoAtualizacao& FExecucao;
    TBancoAtualizacao& FBanco;
};

} // namespace

QString PastaPai(const QString& Pasta) {
    QString pai = Pasta;
    if (pai.endsWith(QLatin1Char('/'))) {
        pai.chop(1);
    }
    const qsizetype barra = pai.lastIndexOf(QLatin1Char('/'));
    return barra < 0 ? QString() : pai.left(barra + 1);
}

void VerificaSistemas(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao,
                      TBancoAtualizacao& Banco) {
    TDescoberta(Contexto, Execucao, Banco).Executa();
}

void TDescoberta::Executa() {
    FContexto.MostraStatus();
    FContexto.Log(QStringLiteral("Pasta base inicial: ") + FExecucao.PastaBase);
    if (FExecucao.PastaBase.isEmpty()) {
        FExecucao.PastaBase = SugerePastaBase();
    }
    if (FExecucao.PastaBase.isEmpty()) {
        FContexto.Log(QStringLiteral("Pasta base não encontrada. Solicitando ao usuário"));
        if (!PedePastaBaseAoUsuario()) {
            return;
        }
    }
    FContexto.Log(QStringLiteral("Pasta base definida: ") + FExecucao.PastaBase);
    for (const TOrvSistema sistema : TodosSistemas) {
        if (!VerificaSistema(sistema)) {
            return;
        }
    }
    FContexto.Status(QString());
}

// One member of the table; false when the run ended because no base folder
// was given.
bool TDescoberta::VerificaSistema(TOrvSistema Sistema) {
    FContexto.Status(QStringLiteral("Verificando ") + Sigla(Sistema) + QStringLiteral(" - ") +
                     Descricao(Sistema));
    FContexto.LogSistema(Sistema, QStringLiteral("** Iniciando Verificação **"));
    FContexto.LogSistema(Sistema,
                         QStringLiteral("Verificando Chave Registro: ") + ChaveRegistroSistema(Sistema));

    const std::optional<QString> pasta = PastaRegistrada(Sistema);
    if (!pasta) {
        if (FExecucao.PastaBase.isEmpty()) {
            FContexto.LogSistema(Sistema, QStringLiteral("PASTA BASE AINDA NÃO DEFINIDA!"));
            return true;
        }
        FContexto.LogSistema(Sistema, QStringLiteral("Chave do Registro NÃO ENCONTRADA!"));
        if (SistemaIgnorado(Sistema)) {
            FContexto.LogSistema(Sistema, QStringLiteral("<< SISTEMA IGNORADO >>"));
            return true;
        }
        FContexto.LogSistema(Sistema, QStringLiteral("Sistema nunca executado!!!!"));
        ProcuraSistema(Sistema, false);
        return true;
    }

    if (SistemaIgnorado(Sistema)) {
        FContexto.LogSistema(Sistema, QStringLiteral("<< SISTEMA IGNORADO >>"));
        return true;
    }
    FContexto.LogSistema(Sistema, QStringLiteral("Chave do Registro: ") + *pasta);
    if (pasta->isEmpty()) {
        return true;
    }
    return VerificaPastaRegistrada(Sistema, *pasta);
}

// A system with a folder in its key: listed when the folder is there,
// searched for below the base folder when it is gone.
bool TDescoberta::VerificaPastaRegistrada(TOrvSistema Sistema, const QString& Pasta) {
    FContexto.LogSistema(Sistema, QStringLiteral("Pasta do registro: ") + Pasta);
    if (PastaExiste(Pasta)) {
        FContexto.LogSistema(Sistema, QStringLiteral("Pasta existe: ") + Pasta);
        if (FExecucao.PastaBase.isEmpty()) {
            FExecucao.PastaBase = PastaPai(Pasta);
            FContexto.LogSistema(Sistema, QStringLiteral("Definindo pasta base em:  ") + FExecucao.PastaBase);
        }
        IncluiSistema(Sistema, Pasta);
        return true;
    }
    FContexto.LogSistema(Sistema, QStringLiteral("Pasta NÃO ENCONTRADA: ") + Pasta);
    if (FExecucao.PastaBase.trimmed().isEmpty() && !PedePastaBaseAoUsuario()) {
        return false;
    }
    ProcuraSistema(Sistema, true);
    return true;
}

// The search of a member below the base folder. After a key whose folder is
// gone the outcome is logged either way; for a system without a key one
// summary line says what was found.
void TDescoberta::ProcuraSistema(TOrvSistema Sistema, bool ChaveExiste) {
    const QString& base = FExecucao.PastaBase;
    const QString executavel = ExecutavelSistema(Sistema);
    const QString procurando = QStringLiteral("Procurando ") + executavel + QStringLiteral(" em ") + base;
    FContexto.LogSistema(Sistema, procurando);
    FContexto.Status(procurando);
    const QString achado = ProcuraExecutavel(FContexto, Sistema, base, executavel, true);
    if (ChaveExiste) {
        if (achado.isEmpty()) {
            FContexto.LogSistema(Sistema, QStringLiteral("Pesquisa avançada não encontraou ") + executavel +
                                              QStringLiteral(" em ") + base);
            return;
        }
        FContexto.LogSistema(Sistema, QStringLiteral("Localizado em : ") + achado);
    } else {
        FContexto.LogSistema(Sistema, QStringLiteral("Pesquisa (Dir=") + base + QStringLiteral(" + Arq=") +
                                          executavel + QStringLiteral(" => ") + achado);
        if (achado.isEmpty()) {
            return;
        }
    }
    IncluiSistema(Sistema, achado);
}

void TDescoberta::IncluiSistema(TOrvSistema Sistema, const QString& Local) {
    auto registro = std::make_unique<TOrvAppReg>();
    registro->Sistema = Sistema;
    FContexto.Status(QStringLiteral("Verificando versão do sistema ") + Sigla(Sistema) +
                     QStringLiteral(" ..."));
    FContexto.Log(QStringLiteral("Verificando versão instalada do sistema ") + Sigla(Sistema));
    FBanco.LeVersao(Sigla(Sistema), registro->VersaoDB, registro->VersaoInstalada);
    registro->LocalInstalacao = Local;
    registro->URLArquivo = URLArquivoSistema(Sistema);
    FExecucao.AdicionaSistema(std::move(registro));
    FContexto.LogSistema(Sistema, QStringLiteral("Adicionado: ") + Local);
}

// Without a confirmed folder the run ends here.
bool TDescoberta::PedePastaBaseAoUsuario() {
    FExecucao.PastaBase = FContexto.LeBase();
    if (!FContexto.PedePastaBase(FExecucao.PastaBase)) {
        FContexto.LogErro(
            QStringLiteral("Não é possível continuar com a instalação sem informar a pasta base!"));
        FContexto.CancelaAtualizacao();
        FContexto.OcultaStatus();
        return false;
    }
    FContexto.GravaBase(FExecucao.PastaBase);
    FContexto.Log(QStringLiteral("Pasta base informada: ") + FExecucao.PastaBase);
    return true;
}

QString SugerePastaBase() {
    for (const TOrvSistema sistema : TodosSistemas) {
        if (SistemaIgnorado(sistema)) {
            continue;
        }
        const std::optional<QString> pasta = PastaRegistrada(sistema);
        if (pasta && PastaExiste(*pasta)) {
            if (QString pai = PastaPai(*pasta); !pai.isEmpty()) {
                return pai;
            }
        }
    }
    return QString();
}

QString ProcuraExecutavel(TContextoAtualizacao& Contexto, TOrvSistema Sistema, const QString& Folder,
                          const QString& FileName, bool Recursive) {
    const QString pasta = Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/');
    if (QFileInfo(pasta + FileName).isFile()) {
        return pasta + FileName;
    }
    if (!Recursive) {
        return QString();
    }
    // A folder that is gone or cannot be read lists nothing and is passed by.
    const QFileInfoList subpastas =
        QDir(pasta).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& subpasta : subpastas) {
        const QString candidato = pasta + subpasta.fileName() + QLatin1Char('/') + FileName;
        if (QFileInfo(candidato).isFile()) {
            Contexto.Log(QStringLiteral("Localizado: ") + candidato);
            // VersaoSistema answers a version or raises: an executable found
            // here without one ends the click with its error.
            Contexto.LogSistema(Sistema, candidato + QStringLiteral(" versão ") + VersaoSistema(candidato));
            return candidato;
        }
        if (subpasta.isSymLink()) {
            continue;
        }
        if (QString achado =
                ProcuraExecutavel(Contexto, Sistema, pasta + subpasta.fileName(), FileName, true);
            !achado.isEmpty()) {
            return achado;
        }
    }
    return QString();
}

QString VersaoSistema(const QString& Executable) {
    const QFileInfo executavel(Executable);
    const QString arquivoVer =
        executavel.path() + QLatin1Char('/') + executavel.completeBaseName() + QStringLiteral(".ver");
    if (QFileInfo(arquivoVer).isFile()) {
        QString aplicativo;
        try {
            aplicativo = plataforma::ArquivoIni::Le(arquivoVer)
                             .LeTexto(QStringLiteral("Versão"), QStringLiteral("Aplicativo"));
        } catch (const EOrvErro&) {
            // A version file that cannot be read gives no version, as a
            // missing key would: the executable's own version is taken.
        }
        if (!aplicativo.isEmpty()) {
            return aplicativo;
        }
    }
    return VersaoArquivo(Executable);
}
