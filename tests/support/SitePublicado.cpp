#include "support/SitePublicado.h"

#include "platform/ArquivoIni.h"
#include "platform/RegistryStore.h"
#include "sistemas/ChaveEd25519.h"
#include "sistemas/DeclaracaoPacote.h"
#include "sistemas/DeltasPublicados.h"
#include "sistemas/VerificacaoPacote.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QCryptographicHash>
#include <QFile>

namespace suporte {

SitePublicado::SitePublicado(const std::vector<PacotePublicado>& Pacotes, const QByteArray& ChaveDoCliente,
                             Publicacao Servido)
    : FPasta(Sandbox::NovaPasta(QStringLiteral("site"))) {
    QByteArray ini;
    for (const PacotePublicado& pacote : Pacotes) {
        // The package file is written even when it is left out of the catalogue, so it can still
        // be fetched.
        GravaArquivo(Arquivo(pacote.sistema), pacote.bytes);
        if (!pacote.catalogado) {
            continue;
        }
        ini += QStringLiteral("[%1]\r\nVersao=%2\r\nDB=%3\r\nData=%4\r\n")
                   .arg(Sigla(pacote.sistema), pacote.versao, QString::number(pacote.db), pacote.data)
                   .toUtf8();
        if (pacote.sha256) {
            ini += "Sha256=" + pacote.sha256->toLatin1() + "\r\n";
        }
        if (pacote.assinatura) {
            ini += "Assinatura=" + pacote.assinatura->toLatin1() + "\r\n";
        }
        // Taken as given, so each of its lines must already end in "\r\n".
        ini += pacote.linhas;
        // Only catalogued packages get their side files, because the continue above skips the
        // rest.
        for (const auto& [nome, bytes] : pacote.arquivos) {
            GravaArquivo(FPasta + QLatin1Char('/') + nome, bytes);
        }
    }
    GravaArquivo(FPasta + QStringLiteral("/versoes.ini"), ini);
    // The key as a maker keeps it: in a file only its owner reads.
    const QString arquivoChave = Sandbox::NovaPasta(QStringLiteral("chave")) + QStringLiteral("/chave");
    GravaArquivo(arquivoChave, ChaveDoServidor);
    // 0600: only the owner reads or writes the key file.
    QFile::setPermissions(arquivoChave, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QStringList argumentos{"--pasta", FPasta, "--chave-acesso-arquivo", arquivoChave};
    if (Servido == Publicacao::Nginx) {
        argumentos << QStringLiteral("--autorizador");
    }
    FServidor = std::make_unique<ServidorRenovex>(argumentos);
    if (Servido == Publicacao::Nginx) {
        FNginx = std::make_unique<Nginx>(FPasta, FServidor->Url().section(QLatin1Char(':'), -1).toInt());
    }

    plataforma::RegistryStore registro(plataforma::RaizRegistro::CurrentUser);
    const QString chave = QStringLiteral("Software\\Orvanta\\Renovex");
    // Url() is read after FNginx is set, so the wizard is pointed at nginx whenever it stands in
    // front.
    registro.GravaValor(chave, QStringLiteral("Servidor"), plataforma::ValorRegistro::Texto(Url()));
    registro.GravaValor(chave, QStringLiteral("ChaveAcesso"),
                        plataforma::ValorRegistro::Texto(QString::fromLatin1(ChaveDoCliente)));
}

QString SitePublicado::Arquivo(TOrvSistema Sistema) const {
    return FPasta + QLatin1Char('/') + PacoteSistema(Sistema);
}

PacotePublicado PacoteComDeltas(TOrvSistema Sistema, const QString& Pasta, int Db) {
    PacotePublicado pacote(Sistema, LeArquivo(Pasta + QLatin1Char('/') + PacoteSistema(Sistema)), Db);
    const QString sigla = Sigla(Sistema);
    const plataforma::ArquivoIni ini = plataforma::ArquivoIni::Le(Pasta + QStringLiteral("/versoes.ini"));
    // Copies both digests from the versoes.ini that renovex-pacote wrote beside the package.
    for (const char* chave : {"Sha256Executavel", "Sha256Relatorios"}) {
        pacote.linhas +=
            QByteArray(chave) + '=' + ini.LeTexto(sigla, QLatin1String(chave)).toLatin1() + "\r\n";
    }
    for (const DeltaPublicado& delta : LeDeltasIni(ini, sigla)) {
        pacote.arquivos.emplace_back(delta.Arquivo, LeArquivo(Pasta + QLatin1Char('/') + delta.Arquivo));
    }
    plataforma::ArquivoIni deltas;
    // Passing the entries through GravaDeltasIni into an empty ini gives them in its own
    // serialised form.
    GravaDeltasIni(deltas, sigla, LeDeltasIni(ini, sigla));
    // Only the lines after the section's head.
    pacote.linhas += deltas.Serializa().mid(deltas.Serializa().indexOf('\n') + 1);
    return pacote;
}

namespace {

// The value of Chave among the package's further lines, or empty.
QString ValorDasLinhas(const QByteArray& Linhas, const QByteArray& Chave) {
    // Splitting on '\n' leaves a trailing '\r', which trimmed removes. The "=" in the prefix keeps
    // a longer key from matching.
    for (const QByteArray& linha : Linhas.split('\n')) {
        if (linha.startsWith(Chave + '=')) {
            return QString::fromLatin1(linha.mid(Chave.size() + 1).trimmed());
        }
    }
    return QString();
}

} // namespace

void AssinaPacote(PacotePublicado& Pacote, const QByteArray& PrivadaPem) {
    // Lower-case hex of the package bytes. The declaration below also signs this value.
    Pacote.sha256 =
        QString::fromLatin1(QCryptographicHash::hash(Pacote.bytes, QCryptographicHash::Sha256).toHex());
    const DeclaracaoPacote declaracao{Sigla(Pacote.sistema),
                                      Pacote.versao,
                                      Pacote.db,
                                      Pacote.data,
                                      Pacote.bytes.size(),
                                      *Pacote.sha256,
                                      ValorDasLinhas(Pacote.linhas, "Sha256Executavel"),
                                      ValorDasLinhas(Pacote.linhas, "Sha256Relatorios")};
    // The Ed25519 signature over the declaration's text, stored as hex.
    Pacote.assinatura = QString::fromLatin1(AssinaEd25519(PrivadaPem, TextoDeclaracao(declaracao)).toHex());
}

void FixaChavesPublicas(const std::vector<QByteArray>& Publicas) {
    QStringList textos;
    for (const QByteArray& publica : Publicas) {
        textos << TextoChavePublica(publica);
    }
    // Written to the machine store, not the user's, since these are the machine's pinned keys.
    plataforma::RegistryStore(plataforma::RaizRegistro::LocalMachine)
        .GravaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("ChavesPublicas"),
                    plataforma::ValorRegistro::MultiTexto(textos));
}

std::vector<PacotePublicado> TodosPublicados() {
    std::vector<PacotePublicado> pacotes;
    for (const TOrvSistema sistema : TodosSistemas) {
        // Each system's bytes include its acronym, so every package differs. All keep the default
        // db and stay catalogued.
        pacotes.push_back({sistema, "MZ pacote de " + Sigla(sistema).toLatin1()});
    }
    return pacotes;
}

} // namespace suporte
