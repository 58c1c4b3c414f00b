#include "GeraPacote.h"

#include "AssinaturaPacote.h"
#include "DeltasPacote.h"
#include "platform/ArquivoIni.h"
#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"
#include "sistemas/DeltasPublicados.h"
#include "sistemas/OrvTypes.h"
#include "sistemas/ResumoPacote.h"
#include "util/ConfiguracaoRenovex.h"
#include "zip/GravadorZip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>

namespace {

void ExigeArquivo(const QString& arquivo) {
    if (!QFileInfo(arquivo).isFile()) {
        throw EInOutError(QStringLiteral("Arquivo não encontrado: %1").arg(arquivo), ENOENT);
    }
}

// The reports archive as it goes into the package: a ready one as it is, a
// folder packed into a new archive without password.
QString ArquivoRelatorios(const OpcoesPacote& opcoes, const QTemporaryDir& temporaria) {
    if (!QFileInfo(opcoes.relatorios).isDir()) {
        ExigeArquivo(opcoes.relatorios);
        return opcoes.relatorios;
    }
    const QString arquivo = temporaria.filePath(QStringLiteral("relatorios.zip"));
    compactacao::GravadorZip relatorios(arquivo, {});
    relatorios.AdicionaPasta(opcoes.relatorios);
    relatorios.Fecha();
    return arquivo;
}

// Relatorios: the reports archive, or empty for none.
QString GravaDados(const OpcoesPacote& opcoes, const QString& relatorios, const QTemporaryDir& temporaria) {
    const TOrvSistema sistema = SistemaDaSigla(opcoes.sigla);
    const QString arquivo = temporaria.filePath(QStringLiteral("ZIPDATA.zip"));
    compactacao::GravadorZip dados(arquivo, ConfiguracaoRenovex::SenhaPacote().toUtf8());
    dados.AdicionaArquivo(ExecutavelSistema(sistema), opcoes.executavel, true);
    if (!relatorios.isEmpty()) {
        dados.AdicionaArquivo(opcoes.sigla + QStringLiteral(".ZIP"), relatorios, false);
    }
    dados.Fecha();
    return arquivo;
}

plataforma::VersaoArquivoPe Versao(const QString& texto) {
    plataforma::VersaoArquivoPe versao;
    const QStringList partes = texto.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        versao.partes[i] = quint16(partes[i].toUInt());
    }
    return versao;
}

// What the package written at Arquivo is, as its section publishes it and a
// signature binds it.
DeclaracaoPacote Declaracao(const OpcoesPacote& opcoes, const QString& arquivo, const DeltasPacote& deltas) {
    const std::optional<MedidaPacote> medida = MedePacote(arquivo);
    if (!medida) {
        throw EInOutError(QStringLiteral("Não foi possível ler %1").arg(arquivo), 0);
    }
    return {opcoes.sigla,
            opcoes.versao,
            opcoes.db,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            medida->Tamanho,
            medida->Sha256,
            deltas.Sha256Executavel(),
            deltas.Sha256Relatorios()};
}

// The system's section, replaced whole; the rest of the file as it was.
// With a key the section also carries the statement's signature. Answers
// the deltas the replaced section listed.
std::vector<DeltaPublicado> PublicaVersao(const OpcoesPacote& opcoes, const DeclaracaoPacote& declaracao,
                                          const QByteArray& chave, const DeltasPacote& deltas) {
    const QString caminho = QDir(opcoes.saida).filePath(QStringLiteral("versoes.ini"));
    plataforma::ArquivoIni ini =
        QFileInfo::exists(caminho) ? plataforma::ArquivoIni::Le(caminho) : plataforma::ArquivoIni();
    std::vector<DeltaPublicado> substituidos;
    try {
        substituidos = LeDeltasIni(ini, opcoes.sigla);
    } catch (const EFormatoInvalido&) {
        // A section already broken lists nothing worth removing.
    }
    ini.ApagaSecao(opcoes.sigla);
    ini.GravaTexto(opcoes.sigla, QStringLiteral("Versao"), declaracao.Versao);
    ini.GravaTexto(opcoes.sigla, QStringLiteral("DB"), QString::number(declaracao.DB));
    ini.GravaTexto(opcoes.sigla, QStringLiteral("Data"), declaracao.Data);
    if (chave.isEmpty()) {
        ini.GravaTexto(opcoes.sigla, QStringLiteral("Sha256"), declaracao.Sha256);
    } else {
        AssinaSecao(ini, declaracao, chave);
    }
    if (!declaracao.Sha256Executavel.isEmpty()) {
        ini.GravaTexto(opcoes.sigla, QStringLiteral("Sha256Executavel"), declaracao.Sha256Executavel);
        ini.GravaTexto(opcoes.sigla, QStringLiteral("Sha256Relatorios"), declaracao.Sha256Relatorios);
    }
    GravaDeltasIni(ini, opcoes.sigla, deltas.Deltas());
    plataforma::GravaArquivoAtomico(caminho, ini.Serializa(), 0644);
    return substituidos;
}

} // namespace

QString GeraPacote(const OpcoesPacote& Opcoes) {
    ExigeArquivo(Opcoes.executavel);
    if (!QFileInfo(Opcoes.saida).isDir()) {
        throw EInOutError(QStringLiteral("Pasta de saída não encontrada: %1").arg(Opcoes.saida), ENOENT);
    }
    // Read first: a key that cannot sign stops the run before anything is written.
    const QByteArray chave =
        Opcoes.chavePrivada.isEmpty() ? QByteArray() : LeChavePrivada(Opcoes.chavePrivada);
    const QTemporaryDir temporaria;
    if (!temporaria.isValid()) {
        throw EInOutError(
            QStringLiteral("Não foi possível criar uma pasta temporária: %1").arg(temporaria.errorString()),
            0);
    }
    const QString relatorios =
        Opcoes.relatorios.isEmpty() ? QString() : ArquivoRelatorios(Opcoes, temporaria);
    plataforma::PeWriter pacote;
    pacote.DefineVersao(Versao(Opcoes.versao));
    pacote.AdicionaRcDataDeArquivo(QStringLiteral("ZIPDATA"), GravaDados(Opcoes, relatorios, temporaria));
    DeltasPacote deltas = Opcoes.anteriores.isEmpty()
                              ? DeltasPacote()
                              : DeltasPacote::Gera(Opcoes.sigla, Opcoes.executavel, relatorios,
                                                   Opcoes.anteriores, Opcoes.saida, temporaria);

    // The package waits under a hidden name beside its place until its
    // section is published, and only then takes the place of the old one.
    const QString destino = QDir(Opcoes.saida).filePath(PacoteSistema(SistemaDaSigla(Opcoes.sigla)));
    const QString novo =
        QDir(Opcoes.saida)
            .filePath(QStringLiteral(".") + QFileInfo(destino).fileName() + QStringLiteral(".novo"));
    // The deltas go in place first: their names are new, and nothing lists
    // them before the section does.
    try {
        pacote.Grava(novo);
        const DeclaracaoPacote declaracao = Declaracao(Opcoes, novo, deltas);
        deltas.Publica();
        const std::vector<DeltaPublicado> substituidos = PublicaVersao(Opcoes, declaracao, chave, deltas);
        std::filesystem::rename(QFile::encodeName(novo).toStdString(),
                                QFile::encodeName(destino).toStdString());
        deltas.ApagaObsoletos(substituidos);
    } catch (...) {
        QFile::remove(novo);
        throw;
    }
    return destino;
}
