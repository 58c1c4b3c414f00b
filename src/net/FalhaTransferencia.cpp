/*
 * Turns a transfer failure into one Portuguese sentence for the log, chosen by its cause, and
 * builds failures either from where a URL points or from a bare message. FalhaDoServidor fills
 * only the cause, host and port, so a caller sets any cause-specific field (status, bytes, detail)
 * afterwards. FalhaSemCausa leaves host and port empty, and its message comes back from Texto
 * unchanged.
 */
#include "net/FalhaTransferencia.h"

#include <QUrl>

namespace {

// "127.0.0.1, porta 8443", or the name alone when the port is not known.
QString Onde(const TFalhaTransferencia& Falha) {
    // Porta 0 means unknown: Nome "srv" with Porta 0 gives just "srv".
    return Falha.Porta > 0 ? QStringLiteral("%1, porta %2").arg(Falha.Nome).arg(Falha.Porta) : Falha.Nome;
}

} // namespace

QString TFalhaTransferencia::Texto() const {
    switch (Causa) {
    case TCausaFalha::Nenhuma:
        return QString();
    case TCausaFalha::CertificadoNaoConfiavel:
        return QStringLiteral("Certificado do servidor não confiável para o nome \"%1\" (%2).")
            .arg(Nome, Detalhe);
    case TCausaFalha::NomeNaoEncontrado:
        // Proxy switches to the proxy's wording, so the reader looks at the proxy settings rather
        // than at the server.
        return (Proxy ? QStringLiteral("Nome do proxy \"%1\" não encontrado.")
                      : QStringLiteral("Nome do servidor \"%1\" não encontrado."))
            .arg(Nome);
    case TCausaFalha::ConexaoRecusada:
        return (Proxy ? QStringLiteral("Conexão recusada pelo proxy %1.")
                      : QStringLiteral("Conexão recusada por %1."))
            .arg(Onde(*this));
    case TCausaFalha::TempoEsgotado:
        return (Proxy ? QStringLiteral("Tempo esgotado esperando resposta do proxy %1.")
                      : QStringLiteral("Tempo esgotado esperando resposta de %1."))
            .arg(Onde(*this));
    case TCausaFalha::StatusHTTP:
        // The reason is the server's text: kept to one short line.
        return Detalhe.isEmpty() ? QStringLiteral("O servidor respondeu com o status HTTP %1.").arg(Status)
                                 : QStringLiteral("O servidor respondeu com o status HTTP %1 (%2).")
                                       .arg(Status)
                                       .arg(Detalhe.left(100));
    case TCausaFalha::Cancelada:
        return QStringLiteral("Operação cancelada pelo usuário.");
    case TCausaFalha::TamanhoExcedido:
        return QStringLiteral("Resposta de %1 maior que o esperado: mais de %2 bytes.")
            .arg(Onde(*this))
            .arg(Bytes);
    case TCausaFalha::RespostaIncompleta:
        return QStringLiteral("Resposta de %1 terminou antes do fim do arquivo de %2 bytes.")
            .arg(Onde(*this))
            .arg(Bytes);
    case TCausaFalha::TransferenciaLenta:
        return QStringLiteral(
                   "Transferência de %1 abaixo da velocidade mínima: menos de %2 bytes por segundo "
                   "durante %3 segundos.")
            .arg(Onde(*this))
            .arg(Bytes)
            .arg(Segundos);
    // Outra, and any value outside the listed cases, falls through to return Detalhe as it is.
    case TCausaFalha::Outra:
        break;
    }
    return Detalhe;
}

TFalhaTransferencia FalhaDoServidor(TCausaFalha Causa, const QString& URL) {
    const QUrl url(URL);
    const int portaPadrao = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    TFalhaTransferencia falha;
    falha.Causa = Causa;
    falha.Nome = url.host();
    falha.Porta = url.port(portaPadrao);
    return falha;
}

// Nome stays empty and Porta 0, so Texto returns Mensagem itself.
TFalhaTransferencia FalhaSemCausa(const QString& Mensagem) {
    TFalhaTransferencia falha;
    falha.Causa = TCausaFalha::Outra;
    falha.Detalhe = Mensagem;
    return falha;
}
