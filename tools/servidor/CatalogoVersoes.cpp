#include "CatalogoVersoes.h"

#include "PedidoServidor.h"
#include "ResumosPacotes.h"
#include "platform/ArquivoIni.h"
#include "platform/OrvExcecoes.h"
#include "sistemas/DeclaracaoPacote.h"
#include "sistemas/DeltasPublicados.h"
#include "sistemas/OrvTypes.h"
#include "sistemas/ResumoPacote.h"

#include <QFileInfo>
#include <QRegularExpression>

using plataforma::ArquivoIni;

namespace {

const QString ArquivoVersoes = QStringLiteral("versoes.ini");

QString Valor(const ArquivoIni& ini, const QString& sigla, const QString& chave) {
    const std::optional<QString> valor = ini.Valor(sigla, chave);
    if (!valor || valor->isEmpty()) {
        throw EFormatoInvalido(QStringLiteral("[%1] sem %2").arg(sigla, chave));
    }
    return *valor;
}

QString Versao(const ArquivoIni& ini, const QString& sigla) {
    // The updater takes a value up to the next double quote and the tag up to
    // the next ">"; the tag's other attributes come first, so only these break
    // it, and a signed statement holds the version on one line.
    const QString versao = Valor(ini, sigla, QStringLiteral("Versao"));
    if (!VersaoDeclarada(versao)) {
        throw EFormatoInvalido(QStringLiteral("[%1] Versao inválida: %2").arg(sigla, versao));
    }
    return versao;
}

QString RevisaoBanco(const ArquivoIni& ini, const QString& sigla) {
    const QString db = Valor(ini, sigla, QStringLiteral("DB"));
    bool ok = false;
    const qint32 revisao = db.toInt(&ok, 10);
    if (!ok) {
        throw EFormatoInvalido(QStringLiteral("[%1] DB inválido: %2").arg(sigla, db));
    }
    return QString::number(revisao);
}

// "AAAA-MM-DD hh:mm:ss", a real date and time of day.
QString DataPublicacao(const ArquivoIni& ini, const QString& sigla) {
    const QString data = Valor(ini, sigla, QStringLiteral("Data"));
    if (!DataDeclarada(data)) {
        throw EFormatoInvalido(
            QStringLiteral("[%1] Data inválida (AAAA-MM-DD hh:mm:ss): %2").arg(sigla, data));
    }
    return data;
}

// The digest the maker's release tool wrote into versoes.ini, else the
// file's own. Lower case: no attribute name the updater looks for (all with
// capitals) can then occur inside the value.
QString Sha256(const ArquivoIni& ini, const QString& sigla, const QFileInfo& pacote,
               ResumosPacotes& resumos) {
    if (const std::optional<QString> doIni = ini.Valor(sigla, QStringLiteral("Sha256"));
        doIni && !doIni->isEmpty()) {
        if (!FormaDeResumo(*doIni)) {
            throw EFormatoInvalido(QStringLiteral("[%1] Sha256 inválido: %2").arg(sigla, *doIni));
        }
        return doIni->toLower();
    }
    const std::optional<QString> resumo = resumos.Resumo(pacote);
    if (!resumo) {
        throw EFormatoInvalido(QStringLiteral("não foi possível ler %1").arg(pacote.fileName()));
    }
    return *resumo;
}

// The maker's signature of the package's statement, when it was signed:
// lower-case hexadecimal, so that no attribute name the updater looks for
// (all with capitals) can occur inside it.
QString Assinatura(const ArquivoIni& ini, const QString& sigla) {
    const QString assinatura = ini.LeTexto(sigla, QStringLiteral("Assinatura"));
    static const QRegularExpression forma(QStringLiteral("^[0-9a-f]{128}$"));
    if (!assinatura.isEmpty() && !forma.match(assinatura).hasMatch()) {
        throw EFormatoInvalido(QStringLiteral("[%1] Assinatura inválida: %2").arg(sigla, assinatura));
    }
    return assinatura;
}

// The deltas whose files lie in the folder as the section describes them:
// a delta the server cannot serve, or would serve with other bytes, is left
// out and aviso says why.
std::vector<DeltaPublicado> DeltasServidos(const ArquivoIni& ini, const QString& sigla, const QString& pasta,
                                           const std::function<void(const QString&)>& aviso) {
    std::vector<DeltaPublicado> servidos;
    for (const DeltaPublicado& delta : LeDeltasIni(ini, sigla)) {
        const QFileInfo arquivo(pasta + QLatin1Char('/') + delta.Arquivo);
        if (NomeNaPasta(delta.Arquivo.toStdString()) != delta.Arquivo || arquivo.isSymLink() ||
            !arquivo.isFile() || arquivo.size() != delta.Tamanho) {
            aviso(QStringLiteral(
                      "delta %1 de %2 fora do catálogo: arquivo ausente, ligação ou de outro tamanho")
                      .arg(delta.Arquivo, sigla));
            continue;
        }
        servidos.push_back(delta);
    }
    return servidos;
}

// What a package with deltas adds to its tag: the digests of the files the
// workstation rebuilds, which its signed statement binds, and the deltas.
QString AtributosDeltas(const ArquivoIni& ini, const QString& sigla, const QString& pasta,
                        const std::function<void(const QString&)>& aviso) {
    const QString executavel = ini.LeTexto(sigla, QStringLiteral("Sha256Executavel"));
    const QString relatorios = ini.LeTexto(sigla, QStringLiteral("Sha256Relatorios"));
    if (executavel.isEmpty()) {
        return QString();
    }
    if (!FormaDeResumo(executavel) || (!relatorios.isEmpty() && !FormaDeResumo(relatorios))) {
        throw EFormatoInvalido(
            QStringLiteral("[%1] Sha256Executavel ou Sha256Relatorios inválido").arg(sigla));
    }
    return QStringLiteral(R"( Sha256Executavel="%1" Sha256Relatorios="%2" Deltas="%3")")
        .arg(executavel.toLower(), relatorios.toLower(),
             TextoDeltas(DeltasServidos(ini, sigla, pasta, aviso)));
}

// The digest and the signature come last: an updater that does not know them
// reads the tag as before, and one that takes the first occurrence of a name
// never lands inside them.
QString TagSistema(const ArquivoIni& ini, const QString& sigla, const QFileInfo& pacote,
                   ResumosPacotes& resumos, const std::function<void(const QString&)>& aviso) {
    if (!ini.TemSecao(sigla)) {
        throw EFormatoInvalido(QStringLiteral("sem a seção [%1] em %2").arg(sigla, ArquivoVersoes));
    }
    const QString versao = Versao(ini, sigla);
    const QString db = RevisaoBanco(ini, sigla);
    const QString data = DataPublicacao(ini, sigla);
    const QString sha256 = Sha256(ini, sigla, pacote, resumos);
    const QString assinatura = Assinatura(ini, sigla);
    const QString tag =
        QStringLiteral(R"(<Sistema Sigla="%1" DB="%2" Data="%3" Tamanho="%4" Versao="%5" Sha256="%6")")
            .arg(sigla, db, data, QString::number(pacote.size()), versao, sha256);
    return tag + (assinatura.isEmpty() ? QString() : QStringLiteral(R"( Assinatura="%1")").arg(assinatura)) +
           AtributosDeltas(ini, sigla, pacote.absolutePath(), aviso) + QLatin1Char('>');
}

} // namespace

QString PacoteDaSigla(const QString& sigla) {
    return NumeroSistema(sigla) < 0 ? QString() : PacoteSistema(SistemaDaSigla(sigla));
}

QString DeltaDaSigla(const QString& pasta, const QString& sigla, const QString& base) {
    if (NumeroSistema(sigla) < 0 || !FormaDeResumo(base)) {
        return QString();
    }
    try {
        const ArquivoIni ini = ArquivoIni::Le(pasta + QLatin1Char('/') + ArquivoVersoes);
        for (const DeltaPublicado& delta : LeDeltasIni(ini, sigla)) {
            if (delta.Base.compare(base, Qt::CaseInsensitive) == 0) {
                return NomeNaPasta(delta.Arquivo.toStdString());
            }
        }
    } catch (const EOrvErro&) {
        // No readable list: no delta.
    }
    return QString();
}

QByteArray CatalogoVersoes(const QString& pasta, ResumosPacotes& resumos,
                           const std::function<void(const QString&)>& aviso) {
    const QString caminhoIni = pasta + QLatin1Char('/') + ArquivoVersoes;
    ArquivoIni ini;
    if (QFileInfo::exists(caminhoIni)) {
        try {
            ini = ArquivoIni::Le(caminhoIni);
        } catch (const EOrvErro& erro) {
            aviso(erro.Mensagem());
        }
    }
    QString catalogo = QStringLiteral("<html><body>\n");
    for (const TOrvSistema sistema : TodosSistemas) {
        const QString sigla = Sigla(sistema);
        const QFileInfo pacote(pasta + QLatin1Char('/') + PacoteSistema(sistema));
        if (!pacote.isFile()) {
            continue;
        }
        // A link is not published: the server never follows one out of the folder.
        if (pacote.isSymLink()) {
            aviso(QStringLiteral("%1 fora do catálogo: é uma ligação simbólica").arg(pacote.fileName()));
            continue;
        }
        try {
            catalogo += TagSistema(ini, sigla, pacote, resumos, aviso) + QLatin1Char('\n');
        } catch (const EFormatoInvalido& erro) {
            aviso(QStringLiteral("%1 fora do catálogo: %2").arg(pacote.fileName(), erro.Mensagem()));
        }
    }
    catalogo += QStringLiteral("</body></html>\n");
    return catalogo.toUtf8();
}
