#include "db/Firebird.h"

#include "platform/OrvExcecoes.h"
#include "platform/Pastas.h"

#include <QDir>
#include <QFile>
#include <array>
#include <dlfcn.h>
#include <ibase.h>
#include <iberror.h>

namespace fb {

namespace {

void PreparaPastaDeTravas() {
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) {
        return;
    }
    // One folder per user, kept between runs, so that every program of the
    // user that opens the same database embedded shares the engine's locks.
    const QString pasta = plataforma::PastaTemporariaPrivada() + QStringLiteral("/firebird");
    QDir().mkpath(pasta);
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(pasta));
}

template <class F> void SemErro(F&& chamada, Firebird::IReferenceCounted* objeto) noexcept {
    Firebird::CheckStatusWrapper status(Mestre()->getStatus());
    chamada(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
        objeto->release();
    }
    status.dispose();
}

// The client library is loaded when the first database is opened, not when
// the program starts: the wizard shows its first page before it opens one,
// and the library's start-up work (and its own libraries) cost every start.
// Its whole interface is reached through this one function.
Firebird::IMaster* CarregaMestre() {
    void* biblioteca = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
    const auto obtem = biblioteca ? reinterpret_cast<decltype(&Firebird::fb_get_master_interface)>(
                                        dlsym(biblioteca, "fb_get_master_interface"))
                                  : nullptr;
    if (!obtem) {
        throw EOrvErro(QStringLiteral("Não foi possível carregar a biblioteca do Firebird: %1")
                           .arg(QString::fromLocal8Bit(dlerror())));
    }
    return obtem();
}

} // namespace

Firebird::IMaster* Mestre() {
    static Firebird::IMaster* const mestre = [] {
        PreparaPastaDeTravas();
        return CarregaMestre();
    }();
    return mestre;
}

Status::Status() : FWrapper(Mestre()->getStatus()) {}

Status::~Status() {
    FWrapper.dispose();
}

void Finaliza(Firebird::IAttachment* anexo) noexcept {
    SemErro([anexo](Firebird::CheckStatusWrapper* s) { anexo->detach(s); }, anexo);
}

void Finaliza(Firebird::IService* servico) noexcept {
    SemErro([servico](Firebird::CheckStatusWrapper* s) { servico->detach(s); }, servico);
}

void Finaliza(Firebird::ITransaction* transacao) noexcept {
    SemErro([transacao](Firebird::CheckStatusWrapper* s) { transacao->rollback(s); }, transacao);
}

void Finaliza(Firebird::IStatement* comando) noexcept {
    SemErro([comando](Firebird::CheckStatusWrapper* s) { comando->free(s); }, comando);
}

void Finaliza(Firebird::IResultSet* cursor) noexcept {
    SemErro([cursor](Firebird::CheckStatusWrapper* s) { cursor->close(s); }, cursor);
}

void Finaliza(Firebird::IXpbBuilder* construtor) noexcept {
    construtor->dispose();
}

Ref<Firebird::IXpbBuilder> ParametrosAnexo(Status& status, const QString& usuario, const QString& senha,
                                           int segundosConexao) {
    Ref<Firebird::IXpbBuilder> dpb(
        Mestre()->getUtilInterface()->getXpbBuilder(status.Ptr(), Firebird::IXpbBuilder::DPB, nullptr, 0));
    dpb->insertTag(status.Ptr(), isc_dpb_utf8_filename);
    dpb->insertString(status.Ptr(), isc_dpb_lc_ctype, "UTF8");
    dpb->insertString(status.Ptr(), isc_dpb_user_name, usuario.toUtf8().constData());
    if (!senha.isEmpty()) {
        dpb->insertString(status.Ptr(), isc_dpb_password, senha.toUtf8().constData());
    }
    if (segundosConexao > 0) {
        dpb->insertInt(status.Ptr(), isc_dpb_connect_timeout, segundosConexao);
    }
    return dpb;
}

QString TextoErro(const Firebird::FbException& erro) {
    std::array<char, 2048> texto{};
    Mestre()->getUtilInterface()->formatStatus(texto.data(), static_cast<unsigned>(texto.size()),
                                               erro.getStatus());
    return QString::fromUtf8(texto.data()).trimmed();
}

bool ConexaoPerdida(const Firebird::FbException& erro) {
    // The vector is a list of (argument kind, value) ended by isc_arg_end; a
    // counted string takes one more place. Only the error codes matter here.
    const ISC_STATUS* vetor = erro.getStatus()->getErrors();
    for (; vetor[0] != isc_arg_end; vetor += vetor[0] == isc_arg_cstring ? 3 : 2) {
        if (vetor[0] != isc_arg_gds) {
            continue;
        }
        switch (vetor[1]) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_shutdown:
        case isc_att_shutdown:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace fb
