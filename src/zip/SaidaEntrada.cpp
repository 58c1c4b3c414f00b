/*
 * Writes one entry's file. It counts bytes against the declared size and updates a running CRC and
 * the shared progress. On destruction it deletes the file unless Conclui succeeded.
 */
#include "zip/SaidaEntrada.h"

#include "platform/OrvExcecoes.h"

#include <zlib.h>

namespace compactacao {

void FalhaEntrada(const EntradaZip& Entrada, MotivoFalha Motivo, const QString& Texto) {
    throw EFalhaExtracao(Motivo, QStringLiteral("%1: \"%2\"").arg(Texto, Entrada.nome));
}

// The CRC starts from zlib's initial value for empty input.
SaidaEntrada::SaidaEntrada(const EntradaZip& Entrada, const QStringList& Componentes, ExtracaoComum& Comum,
                           bool VerificaCrc)
    : FEntrada(Entrada), FComponentes(Componentes), FComum(Comum),
      FArquivo(Comum.destino.CriaArquivo(Componentes, Comum.criaPastas, Entrada.modo)),
      FVerificaCrc(VerificaCrc), FCrc(quint32(crc32_z(0, nullptr, 0))) {}

SaidaEntrada::~SaidaEntrada() {
    if (!FConcluida) {
        // The descriptor is closed before the file is removed.
        FArquivo = plataforma::Descritor();
        FComum.destino.ApagaArquivo(FComponentes);
    }
}

void SaidaEntrada::Escreve(const char* Dados, size_t Tamanho) {
    if (FComum.DeveParar()) {
        throw EOperacaoInterrompida();
    }
    // The check is written as a subtraction because FEscrito never exceeds the declared size. With
    // 100 declared and 90 written, a write of 20 more bytes fails because 20 > 10.
    if (Tamanho > FEntrada.tamanho - FEscrito) {
        FalhaEntrada(FEntrada, MotivoFalha::ArquivoDanificado,
                     QStringLiteral("Os dados passam do tamanho declarado da entrada"));
    }
    plataforma::EscreveTudo(FArquivo, Dados, qint64(Tamanho),
                            FComum.destino.Caminho() + QLatin1Char('/') +
                                FComponentes.join(QLatin1Char('/')));
    if (FVerificaCrc) {
        FCrc = quint32(crc32_z(FCrc, reinterpret_cast<const Bytef*>(Dados), Tamanho));
    }
    FEscrito += Tamanho;
    // fetch_add returns the total from before this write, so Tamanho is added back to report the
    // total after it.
    const quint64 feito = FComum.feito.fetch_add(Tamanho) + Tamanho;
    if (FComum.aoProgredir) {
        FComum.aoProgredir(feito, FComum.total);
    }
}

void SaidaEntrada::Conclui() {
    if (FEscrito != FEntrada.tamanho || (FVerificaCrc && FCrc != FEntrada.crc)) {
        FalhaEntrada(FEntrada, MotivoFalha::ArquivoDanificado,
                     QStringLiteral("Dados danificados na entrada"));
    }
    FConcluida = true;
}

} // namespace compactacao
