#include "support/SitePublicado.h"

#include "platform/RegistryStore.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QFile>

namespace suporte {

SitePublicado::SitePublicado(const std::vector<PacotePublicado>& Pacotes, const QByteArray& ChaveDoCliente,
                             Publicacao Servido)
    : FPasta(Sandbox::NovaPasta(QStringLiteral("site"))) {
    QByteArray ini;
    for (const PacotePublicado& pacote : Pacotes) {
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
    }
    GravaArquivo(FPasta + QStringLiteral("/versoes.ini"), ini);
    // The key as a maker keeps it: in a file only its owner reads.
    const QString arquivoChave = Sandbox::NovaPasta(QStringLiteral("chave")) + QStringLiteral("/chave");
    GravaArquivo(arquivoChave, ChaveDoServidor);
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
    registro.GravaValor(chave, QStringLiteral("Servidor"), plataforma::ValorRegistro::Texto(Url()));
    registro.GravaValor(chave, QStringLiteral("ChaveAcesso"),
                        plataforma::ValorRegistro::Texto(QString::fromLatin1(ChaveDoCliente)));
}

QString SitePublicado::Arquivo(TOrvSistema Sistema) const {
    return FPasta + QLatin1Char('/') + PacoteSistema(Sistema);
}

std::vector<PacotePublicado> TodosPublicados() {
    std::vector<PacotePublicado> pacotes;
    for (const TOrvSistema sistema : TodosSistemas) {
        pacotes.push_back({sistema, "MZ pacote de " + Sigla(sistema).toLatin1()});
    }
    return pacotes;
}

} // namespace suporte
