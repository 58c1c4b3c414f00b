#pragma once

#include "app/ExecucaoAtualizacao.h"
#include "platform/SubstituiArquivo.h"
#include "sistemas/VerificacaoPacote.h"

#include <QString>
#include <functional>
#include <optional>

class QProgressBar;
class TExtracaoAntecipada;

// The files of one item's installation.
struct TCaminhosPacote {
    // The download phase rebuilt the new program from a delta: it stands at
    // Novo already (with the reports archive, when the delta brought one), and
    // there is no package to take apart.
    bool Reconstruido = false;
    QString Pacote;        // the package the download phase fetched (rebuilt: the new program)
    QString Pasta;         // the system's installation folder
    QString Exe;           // the installed program
    QString Trabalho;      // where the package is taken apart
    QString Dados;         // the archive taken out of the package
    QString Novo;          // the new program out of that archive
    QString RelatoriosZip; // the reports archive out of it, when there is one
    QString Relatorios;    // the system's report folder
};

TCaminhosPacote CaminhosPacote(const TItemAtualizacao& Item, const QString& PastaTemp);

// What the installation of one package tells while it works.
struct TAcompanhamentoPacote {
    // Each step as it begins: Descompactando, Instalando, Relatorios.
    std::function<void(TStatusItem Etapa)> Etapa;
    // A line of the system's log.
    std::function<void(const QString& Texto)> Log;
    // Where the extractions show their progress.
    QProgressBar* Progresso = nullptr;
};

// How the installation of one package ended.
struct TResultadoPacote {
    // The last step begun: on a failure, the step that failed.
    TStatusItem Etapa = TStatusItem::Descompactando;
    bool Instalado = false;
    // The package is not the one the maker signed: nothing was read from it,
    // nothing changed, and Motivo says why (a clause for TextoRecusa).
    bool Recusado = false;
    // Why the step failed, when that is known.
    QString Motivo;
    // Once installed: the new program is in place and the previous one is
    // kept beside it until this is dropped; Desfaz() puts it back.
    std::optional<plataforma::SubstituicaoArquivo> Substituicao;
};

// The file work of installing one item's package, with no window: the archive
// is taken out of the package (never run) and extracted (by Extracoes, which
// has usually done it ahead; a program rebuilt from a delta is already in the
// work folder), the new program put in place of the installed one in one
// step, and the reports archive extracted into the report folder. When the
// reports fail the previous program is put back. With a key pinned in Chaves
// the package is verified again right before it is read (it may have changed
// on disk since it was downloaded), or the rebuilt files against the digests
// the maker signed, and refused unless they are the ones signed. A file that
// is no update package raises EFormatoInvalido naming it; a package that
// cannot be read raises EInOutError.
TResultadoPacote InstalaPacote(const TItemAtualizacao& Item, const TCaminhosPacote& Caminhos,
                               const TAcompanhamentoPacote& Acompanhamento, const ChavesPublicas& Chaves,
                               TExtracaoAntecipada& Extracoes);
