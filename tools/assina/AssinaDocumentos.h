#pragma once

#include "OpcoesAssina.h"
#include "certs/OrvCertificados.h"

#include <QTextStream>
#include <functional>
#include <memory>

// The certificate a run signs with, and the PIN of its token (empty for an
// A1 key).
struct TCertificadoAberto {
    std::unique_ptr<TCertificado> Cert;
    QString Pin;
};

// Opens the certificate of a run: on the calling thread, while the documents
// are being read. Raises EOrvErro when there is none to sign with.
using TAbreCertificado = std::function<TCertificadoAberto()>;

// Signs every input of Opcoes with the certificate Abre answers: each into a
// file of its own name in the output folder, or a single input into the
// output file. A document that fails leaves no output and is reported on
// Erros; the others are still signed. While Abre runs, the other cores read
// the documents and make them ready, but nothing is signed or written (nor
// the output folder created) before it answers; when it raises, the run
// ends with its error and nothing written. Answers how many documents
// failed.
int AssinaDocumentos(const TAbreCertificado& Abre, const OpcoesAssina& Opcoes, QTextStream& Erros);
