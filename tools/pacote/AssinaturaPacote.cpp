/*
 * Makes the maker's Ed25519 key pair and writes signed package statements into versoes.ini.
 * GeraChave writes both key files or neither, LeChavePrivada reads and checks a private key, and
 * AssinaSecao signs a DeclaracaoPacote and stores the digest and signature in the system's
 * section. AssinaPacoteExistente chains these for a package already on disk. It reads the key,
 * finds the system from the package's file name, measures the file and builds the statement from
 * that measure and the section. It then signs the statement and rewrites versoes.ini in one atomic
 * write.
 */
#include "AssinaturaPacote.h"

#include "platform/ArquivoIni.h"
#include "platform/ArquivoPrivado.h"
#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"
#include "sistemas/ChaveEd25519.h"
#include "sistemas/OrvTypes.h"
#include "sistemas/ResumoPacote.h"
#include "sistemas/VerificacaoPacote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

using plataforma::ArquivoIni;

namespace {

const QString NomeChavePrivada = QStringLiteral("chave-privada.pem");
const QString NomeChavePublica = QStringLiteral("chave-publica.txt");

// The system whose package file has this name ("AT-KTR.EXE" is KTR's).
QString SiglaDoPacote(const QString& Pacote) {
    // The match is exact and uses the file name alone, compared against each system's package
    // name; the folder plays no part.
    const QString nome = QFileInfo(Pacote).fileName();
    for (const TOrvSistema sistema : TodosSistemas) {
        if (PacoteSistema(sistema) == nome) {
            return Sigla(sistema);
        }
    }
    throw EOrvErro(QStringLiteral("%1 não é o nome do pacote de um sistema (AT-SIGLA.EXE).").arg(nome));
}

QString ValorDaSecao(const ArquivoIni& Ini, const QString& Sigla, const QString& Chave) {
    const QString valor = Ini.LeTexto(Sigla, Chave);
    // Any empty answer from LeTexto is refused, whatever its cause.
    if (valor.isEmpty()) {
        throw EOrvErro(QStringLiteral("A seção [%1] de versoes.ini não tem %2.").arg(Sigla, Chave));
    }
    return valor;
}

qint32 RevisaoDaSecao(const ArquivoIni& Ini, const QString& Sigla) {
    const QString texto = ValorDaSecao(Ini, Sigla, QStringLiteral("DB"));
    bool ok = false;
    // Read as decimal: "42" gives 42, while "0x2A" or "42a" is refused.
    const qint32 db = texto.toInt(&ok, 10);
    if (!ok) {
        throw EOrvErro(QStringLiteral("A seção [%1] de versoes.ini tem DB inválido: %2.").arg(Sigla, texto));
    }
    return db;
}

} // namespace

QStringList GeraChave(const QString& Pasta) {
    if (!QFileInfo(Pasta).isDir()) {
        throw EInOutError(QStringLiteral("Pasta não encontrada: %1").arg(Pasta), ENOENT);
    }
    const QString privada = QDir(Pasta).filePath(NomeChavePrivada);
    const QString publica = QDir(Pasta).filePath(NomeChavePublica);
    for (const QString& arquivo : {privada, publica}) {
        // exists() follows links and is false for a dangling one, so the isSymLink check also
        // refuses a link whose target is missing.
        if (QFileInfo(arquivo).exists() || QFileInfo(arquivo).isSymLink()) {
            throw EInOutError(
                QStringLiteral("O arquivo %1 já existe; nenhuma chave foi gravada.").arg(arquivo), EEXIST);
        }
    }
    const ParChavesEd25519 par = GeraParChaves();
    // The private key is written first and can be read only by its owner (0600). The public text
    // is one newline-ended line that anyone can read (0644).
    plataforma::CriaArquivoNovo(privada, par.privadaPem, 0600);
    try {
        plataforma::CriaArquivoNovo(publica, TextoChavePublica(par.publica).toLatin1() + '\n', 0644);
    } catch (...) {
        // Half a pair is of no use, and a private key without its public
        // text would be kept by mistake.
        QFile::remove(privada);
        throw;
    }
    return {privada, publica};
}

QByteArray LeChavePrivada(const QString& Arquivo) {
    QByteArray chave = plataforma::LeArquivoPrivado(Arquivo, QStringLiteral("a chave privada"));
    ChavePublicaDaPrivada(chave); // refuses now what could not sign later
    return chave;
}

void AssinaSecao(ArquivoIni& Ini, const DeclaracaoPacote& Declaracao, const QByteArray& ChavePem) {
    const QByteArray assinatura = AssinaEd25519(ChavePem, TextoDeclaracao(Declaracao));
    // The digest is stored in lower case, matching the hexadecimal signature written beside it.
    Ini.GravaTexto(Declaracao.Sigla, QStringLiteral("Sha256"), Declaracao.Sha256.toLower());
    Ini.GravaTexto(Declaracao.Sigla, QStringLiteral("Assinatura"), QString::fromLatin1(assinatura.toHex()));
}

QString AssinaPacoteExistente(const QString& Pacote, const QString& ArquivoChave) {
    // The key is read and checked first, so a bad key stops the run before the package or
    // versoes.ini is touched.
    const QByteArray chave = LeChavePrivada(ArquivoChave);
    const QString sigla = SiglaDoPacote(Pacote);
    const QString caminhoIni = QFileInfo(Pacote).dir().filePath(QStringLiteral("versoes.ini"));
    if (!QFileInfo(caminhoIni).isFile()) {
        throw EInOutError(QStringLiteral("Arquivo não encontrado: %1").arg(caminhoIni), ENOENT);
    }
    ArquivoIni ini = ArquivoIni::Le(caminhoIni);
    // Size and digest come from the package file itself. Versao, DB and Data come from the section
    // and must be present, while the two optional digests are taken as they stand, possibly empty.
    const std::optional<MedidaPacote> medida = MedePacote(Pacote);
    if (!medida) {
        throw EInOutError(QStringLiteral("Não foi possível ler %1").arg(Pacote), ENOENT);
    }
    const DeclaracaoPacote declaracao{sigla,
                                      ValorDaSecao(ini, sigla, QStringLiteral("Versao")),
                                      RevisaoDaSecao(ini, sigla),
                                      ValorDaSecao(ini, sigla, QStringLiteral("Data")),
                                      medida->Tamanho,
                                      medida->Sha256,
                                      ini.LeTexto(sigla, QStringLiteral("Sha256Executavel")),
                                      ini.LeTexto(sigla, QStringLiteral("Sha256Relatorios"))};
    AssinaSecao(ini, declaracao, chave);
    // The whole file is rewritten, with the other systems' sections written back as ArquivoIni
    // read them.
    plataforma::GravaArquivoAtomico(caminhoIni, ini.Serializa(), 0644);
    return Pacote;
}
