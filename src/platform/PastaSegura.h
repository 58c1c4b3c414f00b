#pragma once

#include "platform/Descritor.h"

#include <QString>
#include <QStringList>

namespace plataforma {

// A destination folder that files named by outside input (the entries of an
// archive) are written into. Every path is given as its components and walked
// one folder at a time from the destination's own descriptor, never following
// a symbolic link, so nothing can land outside the destination: not through a
// name with "..", nor through a link that already stands inside it. Safe to
// use from several threads at once.
class PastaSegura {
public:
    // Opens an existing folder; EInOutError when it cannot be opened. The
    // folder itself is never reached through a link either (a report folder
    // made a link would send the files elsewhere): a link there is refused
    // with a message that names it.
    static PastaSegura Abre(const QString& Pasta);

    const QString& Caminho() const { return FCaminho; }

    // Creates the file at Componentes and opens it for writing with Modo
    // (less the umask). A file already at that name is unlinked first and the
    // new one created exclusively: an existing FIFO or device is never opened,
    // nor a file shared with another name through a hard link. Missing folders
    // on the way are created when CriaPastas is set and refused otherwise. A
    // component that is empty, "." or "..", holds "/", or is a link raises
    // EInOutError naming the path; so does a folder at the name.
    Descritor CriaArquivo(const QStringList& Componentes, bool CriaPastas, unsigned Modo) const;
    // Creates the folder at Componentes and the ones on the way (existing
    // folders are fine), under the same rules.
    void CriaPasta(const QStringList& Componentes) const;
    // Bytes an unprivileged process may still write on the folder's file system.
    quint64 EspacoLivre() const;
    // Removes the file at Componentes when it is there (a half-written entry
    // after a failure); never raises.
    void ApagaArquivo(const QStringList& Componentes) const noexcept;

private:
    PastaSegura(QString caminho, Descritor fd) : FCaminho(std::move(caminho)), FFd(std::move(fd)) {}
    // The folder that holds the last component, opened without following links.
    Descritor AbrePastaDoUltimo(const QStringList& componentes, bool criaPastas, bool incluiUltimo) const;

    QString FCaminho;
    Descritor FFd;
};

// Writes all the bytes to the descriptor; EInOutError naming Nome otherwise
// (a full disk, a file-size limit).
void EscreveTudo(const Descritor& Arquivo, const char* Dados, qint64 Tamanho, const QString& Nome);

} // namespace plataforma
