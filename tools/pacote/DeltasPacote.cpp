/*
 * Builds the delta files of a new package, one per distinct earlier program, and manages them in
 * the output folder until they are published. Gera unpacks each earlier package into its own
 * temporary subfolder and skips an earlier program whose SHA-256 was already handled. It writes
 * each remaining delta under a hidden ".novo" name, recording it in FDeltas and FTemporarios in
 * the same order. Publica renames those files to their published names; until then, the destructor
 * removes whatever is still listed. ApagaObsoletos runs last and removes the files that the
 * replaced section listed and the new one does not.
 */
#include "DeltasPacote.h"

#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"
#include "sistemas/OrvTypes.h"
#include "sistemas/ResumoPacote.h"
#include "util/ConfiguracaoRenovex.h"
#include "zip/ArquivoZip.h"
#include "zip/DeltaExecutavel.h"
#include "zip/PacoteAtualizacao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <filesystem>

namespace {

// What an earlier package held: its program, and its reports archive (empty
// when it had none).
struct ConteudoAnterior {
    QByteArray Executavel;
    QByteArray Relatorios;
};

// Every EOrvErro raised inside is raised again with the earlier package's path in front, so the
// message names the --anterior that failed.
ConteudoAnterior LeAnterior(const QString& Pacote, const QString& Sigla, const QString& Pasta) {
    const QString executavel = ExecutavelSistema(SistemaDaSigla(Sigla));
    try {
        QDir().mkpath(Pasta);
        const QString dados = QDir(Pasta).filePath(QStringLiteral("ZIPDATA.zip"));
        // The package's ZIPDATA resource is first copied out to a file, then opened as a zip with
        // the packages' password and extracted whole into Pasta.
        compactacao::ExtraiZipData(Pacote, dados);
        compactacao::ArquivoZip zip = compactacao::ArquivoZip::Abre(dados);
        zip.DefineSenha(ConfiguracaoRenovex::SenhaPacote());
        // This flag is never set, so the extraction always runs to its end.
        const std::atomic<bool> parar{false};
        zip.ExtraiTudo(Pasta, false, {}, parar);
        if (!QFileInfo::exists(QDir(Pasta).filePath(executavel))) {
            throw EOrvErro(QStringLiteral("não tem %1").arg(executavel));
        }
        ConteudoAnterior conteudo{compactacao::LePrograma(QDir(Pasta).filePath(executavel)).Bytes, {}};
        QFile relatorios(QDir(Pasta).filePath(Sigla + QStringLiteral(".ZIP")));
        // The reports archive is optional. When it exists, a failed open or a read shorter than
        // the file's size is refused.
        if (relatorios.exists() &&
            (!relatorios.open(QIODevice::ReadOnly) ||
             (conteudo.Relatorios = relatorios.readAll()).size() != relatorios.size())) {
            throw EOrvErro(QStringLiteral("não foi possível ler %1").arg(relatorios.fileName()));
        }
        return conteudo;
    } catch (const EOrvErro& erro) {
        throw EOrvErro(QStringLiteral("Pacote anterior %1: %2").arg(Pacote, erro.Mensagem()));
    }
}

QByteArray LeInteiro(const QString& Arquivo) {
    QFile arquivo(Arquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EInOutError(QStringLiteral("Não foi possível ler %1").arg(Arquivo), 0);
    }
    return arquivo.readAll();
}

// Gives the lower-case hexadecimal SHA-256, the form compared with DeltaPublicado::Base.
QString Hex(const QByteArray& Bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

DeltasPacote::~DeltasPacote() {
    for (const QString& temporario : FTemporarios) {
        QFile::remove(temporario);
    }
}

// The moved-from object is left with no temporaries, so its destructor removes none of the files
// this one now owns.
DeltasPacote::DeltasPacote(DeltasPacote&& outro) noexcept
    : FSaida(std::move(outro.FSaida)), FDeltas(std::move(outro.FDeltas)),
      FTemporarios(std::exchange(outro.FTemporarios, {})),
      FSha256Executavel(std::move(outro.FSha256Executavel)),
      FSha256Relatorios(std::move(outro.FSha256Relatorios)) {}

// Swapping hands this object's old temporaries to the other object, whose destructor then removes
// them.
DeltasPacote& DeltasPacote::operator=(DeltasPacote&& outro) noexcept {
    std::swap(FSaida, outro.FSaida);
    std::swap(FDeltas, outro.FDeltas);
    std::swap(FTemporarios, outro.FTemporarios);
    std::swap(FSha256Executavel, outro.FSha256Executavel);
    std::swap(FSha256Relatorios, outro.FSha256Relatorios);
    return *this;
}

DeltasPacote DeltasPacote::Gera(const QString& Sigla, const QString& Executavel, const QString& Relatorios,
                                const QStringList& Anteriores, const QString& Saida,
                                const QTemporaryDir& Temporaria) {
    DeltasPacote deltas;
    deltas.FSaida = Saida;
    const compactacao::ProgramaLido novo = compactacao::LePrograma(Executavel);
    const QByteArray relatorios = Relatorios.isEmpty() ? QByteArray() : LeInteiro(Relatorios);
    deltas.FSha256Executavel = novo.Sha256;
    deltas.FSha256Relatorios = Relatorios.isEmpty() ? QString() : Hex(relatorios);
    for (qsizetype i = 0; i < Anteriores.size(); ++i) {
        const ConteudoAnterior anterior =
            LeAnterior(Anteriores[i], Sigla, Temporaria.filePath(QStringLiteral("anterior-%1").arg(i)));
        const QString base = Hex(anterior.Executavel);
        const bool repetida = std::any_of(deltas.FDeltas.begin(), deltas.FDeltas.end(),
                                          [&](const DeltaPublicado& d) { return d.Base == base; });
        if (repetida) {
            continue; // two releases with the same program need one delta
        }
        // The reports go whole when they are not the ones that package brought.
        const bool relatoriosMudaram =
            !relatorios.isEmpty() && Hex(anterior.Relatorios) != deltas.FSha256Relatorios;
        const QByteArray delta = compactacao::GeraDelta(anterior.Executavel, novo.Bytes,
                                                        relatoriosMudaram ? relatorios : QByteArray());
        // Named by both programs: a delta file never changes once published.
        const QString nome =
            QStringLiteral("%1-%2-%3.delta")
                .arg(PacoteSistema(SistemaDaSigla(Sigla)).chopped(4), base.left(16), novo.Sha256.left(16));
        // For a package "AT-KTR.EXE", chopping four characters leaves "AT-KTR", so the delta is
        // named "AT-KTR-<16 hex of base>-<16 hex of new>.delta". It waits in the output folder
        // under that name with "." in front and ".novo" after.
        const QString temporario = QDir(Saida).filePath(QLatin1Char('.') + nome + QStringLiteral(".novo"));
        // The file is listed before it is written, so the destructor removes it even when a later
        // step of Gera throws.
        deltas.FTemporarios << temporario;
        plataforma::GravaArquivoAtomico(temporario, delta, 0644);
        deltas.FDeltas.push_back({nome, delta.size(), Hex(delta), base});
    }
    return deltas;
}

void DeltasPacote::Publica() {
    for (std::size_t i = 0; i < FDeltas.size(); ++i) {
        // The index pairs each FTemporarios entry with its FDeltas entry. If
        // std::filesystem::rename throws, the list is kept, so the destructor removes the files
        // not yet moved.
        std::filesystem::rename(QFile::encodeName(FTemporarios[static_cast<qsizetype>(i)]).toStdString(),
                                QFile::encodeName(QDir(FSaida).filePath(FDeltas[i].Arquivo)).toStdString());
    }
    // The list is cleared only after every rename succeeds, so the destructor leaves the published
    // files alone.
    FTemporarios.clear();
}

void DeltasPacote::ApagaObsoletos(const std::vector<DeltaPublicado>& Anteriores) const {
    for (const DeltaPublicado& anterior : Anteriores) {
        const bool mantido = std::any_of(FDeltas.begin(), FDeltas.end(), [&](const DeltaPublicado& d) {
            return d.Arquivo == anterior.Arquivo;
        });
        // Only a plain name of the folder itself: the section is outside input.
        if (!mantido && QFileInfo(anterior.Arquivo).fileName() == anterior.Arquivo) {
            // A name with a folder part, such as "../x.delta", has a different fileName() and is
            // never removed.
            QFile::remove(QDir(FSaida).filePath(anterior.Arquivo));
        }
    }
}
