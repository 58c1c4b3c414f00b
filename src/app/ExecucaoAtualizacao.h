#pragma once

#include "sistemas/OrvTypes.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Where one system of the run stands. A package that was not obtained stays
// Listado and is never shown on the installation page; the others go through
// the installation's steps in this order. Recusado: the package is not the one
// the maker signed, and the system is not updated.
enum class TStatusItem {
    Listado,
    Recusado,
    Pendente,
    Verificando,
    Descompactando,
    Instalando,
    Relatorios,
    Executando,
    Concluido
};

// The text of a status in the installation list ("Relatórios", "Concluido");
// empty for Listado.
QString TextoStatus(TStatusItem Status);

// One system to update: what the catalogue published for its package, where
// it is installed, and how far the run has taken it. The download and the
// installation pages only show these items.
struct TItemAtualizacao {
    TOrvSistema Sistema = TOrvSistema::KTR;
    QString Pacote;           // the package's file name in the work folder
    qint64 Tamanho = 0;       // published size of the package, in bytes
    qint32 VersaoDB = 0;      // database revision installed
    qint32 VersaoSite = 0;    // database revision published
    QString VersaoDisponivel; // program version published
    double DataHora = 0;      // publication date of the package, days since 1899-12-30
    QString DataPublicacao;   // the same as the catalogue writes it, as the maker signs it
    QString Sha256;           // published digest (lower-case hex), or empty
    // Published with deltas: what the rebuilt files must be, and the deltas.
    QString Sha256Executavel;
    QString Sha256Relatorios;
    std::vector<DeltaPublicado> Deltas;
    // The delta that applies to the installed program, once the download
    // phase has recognised it; the new program rebuilt from it in the work
    // folder, in place of a package to take apart.
    std::optional<DeltaPublicado> Delta;
    bool Reconstruido = false;
    QString Assinatura; // the maker's signature of the package's statement, or empty
    QString Pasta;      // installation folder of the system
    TStatusItem Status = TStatusItem::Listado;
};

// A folder and a name joined by one "/", whether or not the folder ends with one.
QString Junta(const QString& Pasta, const QString& Nome);

// The item of an installed system with the catalogue's values, installed in
// its folder below PastaBase.
TItemAtualizacao ItemAtualizacao(const TOrvAppReg& Registro, const QString& PastaBase);

// The update run as data: settled by the discovery and the catalogue, read
// and changed by the phases and by the cancel sequence.
struct TExecucaoAtualizacao {
    // Work folder of the run, ending with "/": the packages and one
    // extraction folder per system.
    QString PastaTemp;
    // Base installation folder: every system has a folder named by its
    // acronym below it.
    QString PastaBase;
    // The installed systems found by the discovery, in discovery order, never
    // two of the same system; the catalogue completes them.
    std::vector<std::unique_ptr<TOrvAppReg>> ListaSistemas;
    // One item per listed system, in the same order, once the catalogue has
    // been read and accepted.
    std::vector<TItemAtualizacao> Itens;
    // The catalogue publishes another database revision for the first listed
    // system than the one installed.
    bool NovaRevisao = false;
    // Bytes of the packages completely downloaded so far.
    qint64 Baixado = 0;

    // Appends the record unless a record of the same system is listed already.
    void AdicionaSistema(std::unique_ptr<TOrvAppReg> Registro);
};
