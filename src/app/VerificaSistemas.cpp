// Discovery of the installed systems: the first half of "&Avançar".
#include "app/UnitAtualizaMain.h"
#include "app/UnitPegaPastaBase.h"
#include "net/OrvServidor.h"
#include "platform/ArquivoIni.h"
#include "platform/OrvExcecoes.h"
#include "util/OrvRegistry.h"
#include "util/OrvUtils.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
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

} // namespace

QString PastaPai(const QString& Pasta) {
    QString pai = Pasta;
    if (pai.endsWith(QLatin1Char('/'))) {
        pai.chop(1);
    }
    const qsizetype barra = pai.lastIndexOf(QLatin1Char('/'));
    return barra < 0 ? QString() : pai.left(barra + 1);
}

void TFormRenovexMain::VerificaSistemas() {
    MostraStatus();
    Log(QStringLiteral("Pasta base inicial: ") + FExecucao.PastaBase);
    if (FExecucao.PastaBase.isEmpty()) {
        FExecucao.PastaBase = SugerePastaBase();
    }
    if (FExecucao.PastaBase.isEmpty()) {
        Log(QStringLiteral("Pasta base não encontrada. Solicitando ao usuário"));
        if (!PedePastaBaseAoUsuario()) {
            return;
        }
    }
    Log(QStringLiteral("Pasta base definida: ") + FExecucao.PastaBase);
    for (const TOrvSistema sistema : TodosSistemas) {
        if (!VerificaSistema(sistema)) {
            return;
        }
    }
    Status(QString());
}

// One member of the table; false when the run ended because no base folder
// was given.
bool TFormRenovexMain::VerificaSistema(TOrvSistema Sistema) {
    Status(QStringLiteral("Verificando ") + Sigla(Sistema) + QStringLiteral(" - ") + Descricao(Sistema));
    CurSis = Sistema;
    LogSistema(Sistema, QStringLiteral("** Iniciando Verificação **"));
    LogSistema(Sistema, QStringLiteral("Verificando Chave Registro: ") + ChaveRegistroSistema(Sistema));

    const std::optional<QString> pasta = PastaRegistrada(Sistema);
    if (!pasta) {
        if (FExecucao.PastaBase.isEmpty()) {
            LogSistema(Sistema, QStringLiteral("PASTA BASE AINDA NÃO DEFINIDA!"));
            return true;
        }
        LogSistema(Sistema, QStringLiteral("Chave do Registro NÃO ENCONTRADA!"));
        if (SistemaIgnorado(Sistema)) {
            LogSistema(Sistema, QStringLiteral("<< SISTEMA IGNORADO >>"));
            return true;
        }
        LogSistema(Sistema, QStringLiteral("Sistema nunca executado!!!!"));
        ProcuraSistema(Sistema, false);
        return true;
    }

    if (SistemaIgnorado(Sistema)) {
        LogSistema(Sistema, QStringLiteral("<< SISTEMA IGNORADO >>"));
        return true;
    }
    LogSistema(Sistema, QStringLiteral("Chave do Registro: ") + *pasta);
    if (pasta->isEmpty()) {
        return true;
    }
    LogSistema(Sistema, QStringLiteral("Pasta do registro: ") + *pasta);
    if (PastaExiste(*pasta)) {
        LogSistema(Sistema, QStringLiteral("Pasta existe: ") + *pasta);
        if (FExecucao.PastaBase.isEmpty()) {
            FExecucao.PastaBase = PastaPai(*pasta);
            LogSistema(Sistema, QStringLiteral("Definindo pasta base em:  ") + FExecucao.PastaBase);
        }
        IncluiSistema(Sistema, *pasta);
        return true;
    }
    LogSistema(Sistema, QStringLiteral("Pasta NÃO ENCONTRADA: ") + *pasta);
    if (FExecucao.PastaBase.trimmed().isEmpty() && !PedePastaBaseAoUsuario()) {
        return false;
    }
    ProcuraSistema(Sistema, true);
    return true;
}

// The search of a member below the base folder. After a key whose folder is
// gone the outcome is logged either way; for a system without a key one
// summary line says what was found.
void TFormRenovexMain::ProcuraSistema(TOrvSistema Sistema, bool ChaveExiste) {
    const QString executavel = ExecutavelSistema(Sistema);
    const QString procurando =
        QStringLiteral("Procurando ") + executavel + QStringLiteral(" em ") + FExecucao.PastaBase;
    LogSistema(Sistema, procurando);
    Status(procurando);
    const QString achado = ProcuraExecutavel(FExecucao.PastaBase, executavel, true);
    if (ChaveExiste) {
        if (achado.isEmpty()) {
            LogSistema(Sistema, QStringLiteral("Pesquisa avançada não encontraou ") + executavel +
                                    QStringLiteral(" em ") + FExecucao.PastaBase);
            return;
        }
        LogSistema(Sistema, QStringLiteral("Localizado em : ") + achado);
    } else {
        LogSistema(Sistema, QStringLiteral("Pesquisa (Dir=") + FExecucao.PastaBase +
                                QStringLiteral(" + Arq=") + executavel + QStringLiteral(" => ") + achado);
        if (achado.isEmpty()) {
            return;
        }
    }
    IncluiSistema(Sistema, achado);
}

void TFormRenovexMain::IncluiSistema(TOrvSistema Sistema, const QString& Local) {
    auto registro = std::make_unique<TOrvAppReg>();
    registro->Sistema = Sistema;
    Status(QStringLiteral("Verificando versão do sistema ") + Sigla(Sistema) + QStringLiteral(" ..."));
    LeVersaoBanco(Sigla(Sistema), registro->VersaoDB, registro->VersaoInstalada);
    registro->LocalInstalacao = Local;
    registro->URLArquivo = URLArquivoSistema(Sistema);
    FExecucao.AdicionaSistema(std::move(registro));
    LogSistema(Sistema, QStringLiteral("Adicionado: ") + Local);
}

// Without a confirmed folder the run ends here.
bool TFormRenovexMain::PedePastaBaseAoUsuario() {
    FExecucao.PastaBase = LeBase();
    if (!PedePastaBase(FExecucao.PastaBase)) {
        LogErro(QStringLiteral("Não é possível continuar com a instalação sem informar a pasta base!"));
        CancelaAtualizacao();
        OcultaStatus();
        return false;
    }
    GravaBase(FExecucao.PastaBase);
    Log(QStringLiteral("Pasta base informada: ") + FExecucao.PastaBase);
    return true;
}

QString TFormRenovexMain::SugerePastaBase() const {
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

QString TFormRenovexMain::ProcuraExecutavel(const QString& Folder, const QString& FileName, bool Recursive) {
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
            Log(QStringLiteral("Localizado: ") + candidato);
            // VersaoSistema answers a version or raises: an executable found
            // here without one ends the click with its error.
            LogSistema(CurSis, candidato + QStringLiteral(" versão ") + VersaoSistema(candidato));
            return candidato;
        }
        if (subpasta.isSymLink()) {
            continue;
        }
        if (QString achado = ProcuraExecutavel(pasta + subpasta.fileName(), FileName, true);
            !achado.isEmpty()) {
            return achado;
        }
    }
    return QString();
}

QString TFormRenovexMain::VersaoSistema(const QString& Executable) {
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

void TFormRenovexMain::LeVersaoBanco(const QString& Sigla, qint32& Versao, QString& Sisver) {
    Versao = 0;
    Sisver.clear();
    Log(QStringLiteral("Verificando versão instalada do sistema ") + Sigla);
    // The users check opens the database; before it nothing is read.
    if (!FDConnection.Connected()) {
        return;
    }
    SQLQuery.SetSQL({QStringLiteral("SELECT * FROM VERSOES"), QStringLiteral("WHERE SISTEMA=:S")});
    SQLQuery.SetParametro(QStringLiteral("S"), NumeroSistema(Sigla));
    SQLQuery.Open();
    if (!SQLQuery.Eof()) {
        Versao = SQLQuery.FieldByName(QStringLiteral("VERSAO")).AsInteger();
        Sisver = SQLQuery.FieldByName(QStringLiteral("SISVER")).AsString();
    }
    SQLQuery.Close();
}
