#pragma once

#include "sistemas/OrvTypes.h"
#include "support/Nginx.h"
#include "support/ServidorRenovex.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace suporte {

// One package the maker publishes, with its section of versoes.ini.
struct PacotePublicado {
    PacotePublicado(TOrvSistema Sistema, QByteArray Bytes, int Db = 0)
        : sistema(Sistema), bytes(std::move(Bytes)), db(Db) {}

    TOrvSistema sistema;
    QByteArray bytes;
    int db;
    QString versao = QStringLiteral("1.0.0.0");
    QString data = QStringLiteral("2024-05-17 10:30:05");
    // Written as Sha256 into versoes.ini when given; the server otherwise
    // publishes the file's own.
    std::optional<QString> sha256;
    // Written as Assinatura into versoes.ini when given.
    std::optional<QString> assinatura;
    // Without its section in versoes.ini the package is served but left out
    // of the catalogue.
    bool catalogado = true;
    // Further lines of its section (the deltas' entries, "Chave=valor\r\n")
    // and the files beside the package that they name.
    QByteArray linhas;
    std::vector<std::pair<QString, QByteArray>> arquivos;
};

// The package renovex-pacote built into Pasta, with the deltas written
// beside it (--anterior) and their entries of its section there.
PacotePublicado PacoteComDeltas(TOrvSistema Sistema, const QString& Pasta, int Db = 0);

// Who serves the maker's site: renovex-servidor alone, or nginx with
// renovex-servidor as its authoriser.
enum class Publicacao { Servidor, Nginx };

// The maker's site for a run of the wizard: a folder with the packages and
// their versoes.ini, served by the real renovex-servidor under an access key
// (or by nginx, checked by it), and the wizard's settings ("Servidor",
// "ChaveAcesso") pointing at it. The wizard may be given another key than the
// server's, to be refused.
class SitePublicado {
public:
    explicit SitePublicado(const std::vector<PacotePublicado>& Pacotes,
                           const QByteArray& ChaveDoCliente = ChaveDoServidor,
                           Publicacao Servido = Publicacao::Servidor);
    static inline const QByteArray ChaveDoServidor = "chave-do-fabricante";

    const QString& Pasta() const { return FPasta; }
    QString Url() const { return FNginx ? FNginx->Url() : FServidor->Url(); }
    // The nginx in front; nothing when renovex-servidor serves alone.
    const Nginx* Borda() const { return FNginx.get(); }
    // The package's path in the folder.
    QString Arquivo(TOrvSistema Sistema) const;
    // Ends the server and answers what it logged, one request a line.
    // nginx, when in front, ends first.
    EncerramentoServidor Encerra() {
        FNginx.reset();
        return FServidor->Encerra();
    }

private:
    QString FPasta;
    std::unique_ptr<ServidorRenovex> FServidor;
    std::unique_ptr<Nginx> FNginx;
};

// Signs the package as the maker does: the statement of what the site
// publishes for it (its acronym, versao, db, data and bytes, and with deltas
// the Sha256Executavel and Sha256Relatorios of its lines), whose digest the
// catalogue then carries too. A test that changes the package afterwards
// plays an attacker on the web server.
void AssinaPacote(PacotePublicado& Pacote, const QByteArray& PrivadaPem);

// The maker's public keys (32 raw bytes each) pinned on this machine, in the
// machine's store, as its administrator pins them.
void FixaChavesPublicas(const std::vector<QByteArray>& Publicas);

// The same package for every system of the family, so that any discovery
// finds each system it lists published.
std::vector<PacotePublicado> TodosPublicados();

} // namespace suporte
