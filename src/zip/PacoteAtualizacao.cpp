/*
 * Finds the ZIPDATA resource in a PE package and copies its byte range into a file created with
 * owner-only permissions.
 */
#include "zip/PacoteAtualizacao.h"

#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"

namespace compactacao {

void ExtraiZipData(const QString& Pacote, const QString& Destino) {
    try {
        const auto modulo = plataforma::PeImage::Abre(Pacote);
        const auto local = modulo.LocalizaRecurso(plataforma::RT_RCDATA, QStringLiteral("ZIPDATA"));
        if (!local) {
            throw EFormatoInvalido(QStringLiteral("não tem o recurso \"ZIPDATA\""));
        }
        plataforma::CopiaTrecho(Pacote, local->deslocamento, local->tamanho, Destino, 0600);
    } catch (const EFormatoInvalido& erro) {
        throw EFormatoInvalido(QStringLiteral("O pacote %1 não é um pacote de atualização válido: %2")
                                   .arg(Pacote, erro.Mensagem()));
    }
}

} // namespace compactacao
