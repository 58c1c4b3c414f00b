#include "app/DesfazAtualizacao.h"

#include "platform/ApagaArvore.h"
#include "platform/CopiaArvore.h"
#include "platform/OrvExcecoes.h"
#include "platform/SubstituiArquivo.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

// A hidden name beside a path, for what is made there before it is swapped in.
QString AoLado(const QString& Caminho, const QString& Sufixo) {
    const QFileInfo info(Caminho);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + Sufixo;
}

void Renomeia(const QString& De, const QString& Para) {
    if (std::rename(QFile::encodeName(De).constData(), QFile::encodeName(Para).constData()) != 0) {
        const int erro = errno;
        throw EInOutError(QStringLiteral("Não foi possível colocar \"%1\" no lugar de \"%2\": %3")
                              .arg(De, Para, qt_error_string(erro)),
                          erro);
    }
}

void ApagaSeExiste(const QString& Caminho) {
    if (QFileInfo(Caminho).isDir() && !QFileInfo(Caminho).isSymLink()) {
        plataforma::ApagaArvore(Caminho);
    } else if (QFileInfo::exists(Caminho) || QFileInfo(Caminho).isSymLink()) {
        QFile::remove(Caminho);
    }
}

// The database file is renamed, so it must be reachable from here: the
// embedded engine's, or a server's on this machine.
void RestauraBanco(const TExecucaoGuardada& Execucao, const std::function<void(const QString&)>& Log,
                   const TPulsoCopia& Pulso) {
    TConexaoBanco conexao;
    conexao.SetConnectionDefName(Execucao.Conexao);
    TAlvoBanco alvo = conexao.Alvo();
    const QString banco = alvo.Banco;
    struct stat original {};
    if (::stat(QFile::encodeName(banco).constData(), &original) != 0) {
        throw EOrvErro(QStringLiteral("O banco de dados %1 não foi encontrado nesta máquina: a cópia %2 deve "
                                      "ser restaurada onde ele está.")
                           .arg(LocalBanco(alvo.Servidor, banco), Execucao.ArquivoBanco()));
    }
    const QString novo = AoLado(banco, QStringLiteral(".desfazer"));
    ApagaSeExiste(novo);
    Log(QStringLiteral("Restaurando banco de dados ") + banco + QStringLiteral(" da cópia ") +
        Execucao.ArquivoBanco());
    alvo.Banco = novo;
    try {
        RestauraCopia(alvo, Execucao.ArquivoBanco(), Pulso);
        // The restored file is the database: same mode as the one it replaces.
        ::chmod(QFile::encodeName(novo).constData(), original.st_mode & 07777);
        Renomeia(novo, banco);
    } catch (...) {
        QFile::remove(novo);
        throw;
    }
}

void RestauraPrograma(const TExecucaoGuardada& Execucao, const TProgramaGuardado& Programa,
                      const std::function<void(const QString&)>& Log) {
    Log(QStringLiteral("Restaurando programa ") + Programa.Exe);
    if (Programa.ExeExistia) {
        // Kept once it goes out of scope: the previous program stays in place.
        plataforma::SubstituicaoArquivo::Substitui(Execucao.ProgramaGuardado(Programa), Programa.Exe);
    } else {
        ApagaSeExiste(Programa.Exe);
    }
}

void RestauraRelatorios(const TExecucaoGuardada& Execucao, const TProgramaGuardado& Programa,
                        const std::function<void(const QString&)>& Log) {
    if (!Programa.RelatoriosExistiam) {
        ApagaSeExiste(Programa.Relatorios);
        return;
    }
    Log(QStringLiteral("Restaurando relatórios em ") + Programa.Relatorios);
    const QString novo = AoLado(Programa.Relatorios, QStringLiteral(".desfazer"));
    ApagaSeExiste(novo);
    plataforma::CopiaArvore(Execucao.RelatoriosGuardados(Programa), novo);
    if (QFileInfo(Programa.Relatorios).isDir()) {
        plataforma::TrocaCaminhos(novo, Programa.Relatorios);
        plataforma::ApagaArvore(novo); // now the run's reports
    } else {
        Renomeia(novo, Programa.Relatorios);
    }
}

} // namespace

void DesfazAtualizacao(const TExecucaoGuardada& Execucao, const std::function<void(const QString&)>& Log,
                       const TPulsoCopia& Pulso) {
    // The database first: when it cannot be restored, nothing has changed.
    if (Execucao.BancoCopiado) {
        RestauraBanco(Execucao, Log, Pulso);
    }
    for (const TProgramaGuardado& programa : Execucao.Programas) {
        RestauraPrograma(Execucao, programa, Log);
        RestauraRelatorios(Execucao, programa, Log);
    }
}
