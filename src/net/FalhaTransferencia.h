#pragma once

#include <QString>

// Why a transfer failed, in the terms a person looking after an installation
// acts on: a certificate to install, a name or an address to correct, a
// server or a firewall to look at.
enum class TCausaFalha {
    Nenhuma,
    CertificadoNaoConfiavel,
    NomeNaoEncontrado,
    ConexaoRecusada,
    TempoEsgotado,
    StatusHTTP,
    Cancelada,
    // The answer announced or brought more than the transfer may store.
    TamanhoExcedido,
    // The answer ended before the length it announced.
    RespostaIncompleta,
    // Slower than the transfer's minimum speed for as long as it allows.
    TransferenciaLenta,
    Outra
};

// The cause of a failed transfer and what names it. Built from the parts of
// the address that say where (host and port), never from the address
// itself: its query carries the day's access token, and its user part a
// password.
struct TFalhaTransferencia {
    TCausaFalha Causa = TCausaFalha::Nenhuma;
    // The server (or proxy) the cause is about, and its port (0: not known).
    QString Nome;
    int Porta = 0;
    // The HTTP status of an error answer.
    int Status = 0;
    // TamanhoExcedido: the bound; RespostaIncompleta: the announced length;
    // TransferenciaLenta: the minimum speed, in bytes per second.
    qint64 Bytes = 0;
    // TransferenciaLenta: for how long the speed stayed below it.
    int Segundos = 0;
    // CertificadoNaoConfiavel: why the certificate failed; StatusHTTP: the
    // server's reason text; Outra: the client's message.
    QString Detalhe;
    // Nome is the proxy the transfer goes through: its settings are where
    // to look.
    bool Proxy = false;

    // One Portuguese sentence for the log; empty for Nenhuma.
    QString Texto() const;
};

// A failure about the server of URL (its host, and its port or the scheme's).
TFalhaTransferencia FalhaDoServidor(TCausaFalha Causa, const QString& URL);
// A failure of no cause a person could act on: the client's Mensagem says
// all there is.
TFalhaTransferencia FalhaSemCausa(const QString& Mensagem);
