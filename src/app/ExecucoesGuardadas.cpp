/*
 * Keeps on disk what an update run is about to replace, so that the run can be undone. Each run
 * gets its own 0700 folder below the copies folder, holding the copies and an execucao.ini record.
 * IniciaExecucaoGuardada creates the folder and a first record. GuardaPrograma and
 * MarcaBancoCopiado add to it and rewrite the whole record each time, so the record lists only
 * what was already copied. Folders count as kept runs only when they hold a record;
 * UltimaExecucaoGuardada reads the newest and PodaExecucoesGuardadas removes the older ones.
 */
#include "app/ExecucoesGuardadas.h"

#include "platform/ApagaArvore.h"
#include "platform/CopiaArvore.h"
#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

const QString Registro = QStringLiteral("execucao.ini");
// Fixed width with the most significant field first, so a plain name sort is also a date sort.
const QString FormatoPasta = QStringLiteral("yyyyMMdd-HHmmss");

// The kept runs' folders below PastaCopias, oldest first (their names sort by date).
QStringList PastasGuardadas(const QString& PastaCopias) {
    QStringList pastas;
    // Sorted by name, so a folder base sorts before base-2. A folder without execucao.ini is
    // ignored.
    for (const QString& nome : QDir(PastaCopias).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo::exists(PastaCopias + u'/' + nome + u'/' + Registro)) {
            pastas << PastaCopias + u'/' + nome;
        }
    }
    return pastas;
}

void GravaRegistro(const TExecucaoGuardada& Execucao) {
    QSettings ini(Execucao.Pasta + u'/' + Registro, QSettings::IniFormat);
    // Clearing drops keys from an earlier write, so a shorter Programas array leaves no stale
    // entries.
    ini.clear();
    ini.setValue(QStringLiteral("Execucao/Data"), Execucao.Data.toString(Qt::ISODate));
    ini.setValue(QStringLiteral("Execucao/Conexao"), Execucao.Conexao);
    ini.setValue(QStringLiteral("Execucao/BancoCopiado"), Execucao.BancoCopiado);
    // Written as a QSettings array and read back with beginReadArray in LeRegistro.
    ini.beginWriteArray(QStringLiteral("Programas"), static_cast<int>(Execucao.Programas.size()));
    for (int i = 0; i < static_cast<int>(Execucao.Programas.size()); ++i) {
        const TProgramaGuardado& programa = Execucao.Programas[static_cast<std::size_t>(i)];
        ini.setArrayIndex(i);
        ini.setValue(QStringLiteral("Sigla"), Sigla(programa.Sistema));
        ini.setValue(QStringLiteral("Exe"), programa.Exe);
        ini.setValue(QStringLiteral("ExeExistia"), programa.ExeExistia);
        ini.setValue(QStringLiteral("Relatorios"), programa.Relatorios);
        ini.setValue(QStringLiteral("RelatoriosExistiam"), programa.RelatoriosExistiam);
    }
    ini.endArray();
    // sync writes now so that status reflects this write, instead of the write happening
    // unreported when ini is destroyed.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        throw EInOutError(QStringLiteral("Não foi possível gravar \"%1\".").arg(ini.fileName()), EIO);
    }
}

TExecucaoGuardada LeRegistro(const QString& Pasta) {
    QSettings ini(Pasta + u'/' + Registro, QSettings::IniFormat);
    TExecucaoGuardada execucao;
    execucao.Pasta = Pasta;
    // A missing or malformed date gives an invalid QDateTime rather than an error.
    execucao.Data = QDateTime::fromString(ini.value(QStringLiteral("Execucao/Data")).toString(), Qt::ISODate);
    execucao.Conexao = ini.value(QStringLiteral("Execucao/Conexao")).toString();
    execucao.BancoCopiado = ini.value(QStringLiteral("Execucao/BancoCopiado")).toBool();
    // A missing record or group reads as zero programs; nothing here throws on a missing key.
    const int quantos = ini.beginReadArray(QStringLiteral("Programas"));
    for (int i = 0; i < quantos; ++i) {
        ini.setArrayIndex(i);
        const QString sigla = ini.value(QStringLiteral("Sigla")).toString();
        if (NumeroSistema(sigla) < 0) {
            continue; // a record edited by hand names no system of ours
        }
        execucao.Programas.push_back({SistemaDaSigla(sigla), ini.value(QStringLiteral("Exe")).toString(),
                                      ini.value(QStringLiteral("ExeExistia")).toBool(),
                                      ini.value(QStringLiteral("Relatorios")).toString(),
                                      ini.value(QStringLiteral("RelatoriosExistiam")).toBool()});
    }
    ini.endArray();
    return execucao;
}

void CriaPasta(const QString& Pasta, mode_t Modo) {
    // EEXIST counts as success, so an existing folder keeps its own mode.
    if (::mkdir(QFile::encodeName(Pasta).constData(), Modo) != 0 && errno != EEXIST) {
        // errno is saved before qt_error_string and the message building can change it.
        const int erro = errno;
        throw EInOutError(
            QStringLiteral("Não foi possível criar a pasta \"%1\": %2").arg(Pasta, qt_error_string(erro)),
            erro);
    }
}

} // namespace

QString TExecucaoGuardada::ArquivoBanco() const {
    return Pasta + QStringLiteral("/banco.nbk");
}

QString TExecucaoGuardada::ProgramaGuardado(const TProgramaGuardado& Programa) const {
    return Pasta + QStringLiteral("/programas/") + Sigla(Programa.Sistema) + u'/' +
           QFileInfo(Programa.Exe).fileName();
}

QString TExecucaoGuardada::RelatoriosGuardados(const TProgramaGuardado& Programa) const {
    return Pasta + QStringLiteral("/relatorios/") + Sigla(Programa.Sistema);
}

TExecucaoGuardada IniciaExecucaoGuardada(const QString& PastaCopias, const QString& Conexao,
                                         const QDateTime& Data) {
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(PastaCopias)) {
        throw EInOutError(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(PastaCopias), EIO);
    }
    TExecucaoGuardada execucao;
    execucao.Data = Data;
    execucao.Conexao = Conexao;
    // Two runs in the same second (a test, a quick retry) get a number after.
    const QString base = PastaCopias + u'/' + Data.toString(FormatoPasta);
    execucao.Pasta = base;
    // For example, if base and base-2 both exist, the run gets base-3.
    for (int n = 2; QFileInfo::exists(execucao.Pasta); ++n) {
        execucao.Pasta = base + u'-' + QString::number(n);
    }
    // What is kept may be the company's data: only the user may read it.
    CriaPasta(execucao.Pasta, 0700);
    // Written at once, so the folder counts as a kept run even before anything is copied into it.
    GravaRegistro(execucao);
    return execucao;
}

void GuardaPrograma(TExecucaoGuardada& Execucao, TOrvSistema Sistema, const QString& Exe,
                    const QString& Relatorios) {
    // Checked by system only, so a second call for a system keeps the first paths and copies.
    if (std::any_of(Execucao.Programas.begin(), Execucao.Programas.end(),
                    [&](const TProgramaGuardado& p) { return p.Sistema == Sistema; })) {
        return;
    }
    // A reports folder that is a link is not the system's to keep: the
    // installation refuses it, naming it, before anything is written.
    const QFileInfo relatorios(Relatorios);
    // The program must be a regular file. A reports path that is missing, a plain file or a link
    // counts as not existing, and undoing then removes it.
    TProgramaGuardado programa{Sistema, Exe, QFileInfo(Exe).isFile(), Relatorios,
                               relatorios.isDir() && !relatorios.isSymLink()};
    if (programa.ExeExistia) {
        // The program's copy goes to programas/SIGLA/ under the executable's own file name.
        const QString destino = Execucao.ProgramaGuardado(programa);
        QDir().mkpath(QFileInfo(destino).path());
        plataforma::CopiaTrecho(Exe, 0, QFileInfo(Exe).size(), destino, 0700);
    }
    if (programa.RelatoriosExistiam) {
        const QString destino = Execucao.RelatoriosGuardados(programa);
        QDir().mkpath(QFileInfo(destino).path());
        plataforma::CopiaArvore(Relatorios, destino);
    }
    // Recorded only after the copies succeed: if a copy throws, the record does not list the
    // system.
    Execucao.Programas.push_back(programa);
    GravaRegistro(Execucao);
}

void MarcaBancoCopiado(TExecucaoGuardada& Execucao) {
    Execucao.BancoCopiado = true;
    GravaRegistro(Execucao);
}

std::optional<TExecucaoGuardada> UltimaExecucaoGuardada(const QString& PastaCopias) {
    const QStringList pastas = PastasGuardadas(PastaCopias);
    if (pastas.isEmpty()) {
        return std::nullopt;
    }
    // The last folder by name is the newest; its record is read even if it lists no programs.
    return LeRegistro(pastas.last());
}

void PodaExecucoesGuardadas(const QString& PastaCopias, int Manter) {
    const QStringList pastas = PastasGuardadas(PastaCopias);
    // A negative Manter counts as zero. For example, with 5 folders and Manter 2, i runs from 0 to
    // 2 and removes the three oldest.
    for (qsizetype i = 0; i + std::max(Manter, 0) < pastas.size(); ++i) {
        plataforma::ApagaArvore(pastas[i]);
    }
}

void ApagaExecucaoGuardada(const TExecucaoGuardada& Execucao) {
    // Removes the whole folder: the copies and the record together.
    plataforma::ApagaArvore(Execucao.Pasta);
}
