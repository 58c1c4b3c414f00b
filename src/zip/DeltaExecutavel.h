#pragma once

#include "platform/OrvExcecoes.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace compactacao {

// The difference between two builds of one of the maker's programs, so that a
// workstation that has the earlier one fetches a few kilobytes instead of the
// whole package. A minor release moves code, and thousands of calls and
// loads then change by one small constant: the delta rebuilds the new
// program from regions of the earlier one plus a difference that is nearly
// all zeros, and takes the rest as it is. A delta file (sizes in LEB128,
// fixed numbers little-endian):
//
//   "RVXD", the layout's version (1) and one byte of options (bit 0: both
//     programs went through the x86 branch filter of FiltroX86.h, and the
//     rebuilt bytes are filtered back; no other bit is set);
//   the new program's size (at most MaiorExecutavelDelta), the earlier
//     program's size and the new program's SHA-256 (32 bytes);
//   the sizes of five streams, then the streams, each one zstd frame with a
//     window of at most 2^JanelaMaximaDelta bytes (size 0: an empty stream,
//     no frame):
//     1. the steps, each three numbers: a move in the earlier program (signed,
//        zigzag), how many bytes to rebuild from there as its bytes plus the
//        next differences, how many to take next as they are (never both 0);
//     2.-4. the differences as runs (FluxosDelta.h): the lengths of the runs
//        of zero bytes, the lengths of the runs of other bytes after them,
//        and those bytes;
//     5. the bytes taken as they are;
//   when the reports archive changed since that earlier package: one
//     skippable zstd frame (magic 0x184D2A5E, 32-bit length) that holds the
//     new reports archive whole;
//   nothing else.
//
// Every step must stay within the earlier program and within the new
// program's size, every stream must be used up exactly, and the rebuilt
// program must have the stated digest; anything else is Danificado.

// A workstation applies a delta with the earlier program in memory and a
// bounded window per stream, whatever the delta says. The largest program a
// delta is made for or applied to, and the largest window a stream may ask
// for (2^23 bytes; five streams: at most 40 MiB of windows).
constexpr qint64 MaiorExecutavelDelta = qint64(64) << 20;
constexpr int JanelaMaximaDelta = 23;
// The reports archive a delta may carry; no system's reports come near it.
constexpr qint64 MaiorRelatoriosDelta = qint64(1) << 30;

// Why a delta could not be made or applied: every one of them sends the
// workstation back to the full package, and the log names it.
enum class MotivoDelta {
    Leitura,            // a file cannot be read
    ProgramaGrande,     // the earlier or the new program is larger than MaiorExecutavelDelta
    BaseDiferente,      // the earlier program is not the one the delta was made for
    Danificado,         // the delta is not one, or its data do not check (checksum, layout)
    JanelaExcedida,     // a stream asks for a window larger than 2^JanelaMaximaDelta
    ResultadoGrande,    // the result would pass MaiorExecutavelDelta (or the reports their bound)
    ResultadoDiferente, // the rebuilt program (or reports) is not the one published
    SemEspaco,          // the work folder's file system is full
    Gravacao,           // the result cannot be written
};

class EFalhaDelta : public EOrvErro {
public:
    EFalhaDelta(MotivoDelta Motivo, const QString& Mensagem) : EOrvErro(Mensagem), FMotivo(Motivo) {}
    MotivoDelta Motivo() const noexcept { return FMotivo; }

private:
    MotivoDelta FMotivo;
};

// The maker's side: the delta that rebuilds Novo from Anterior, carrying
// Relatorios whole when it is not empty. Raises EFalhaDelta (ProgramaGrande,
// ResultadoGrande for reports past their bound).
QByteArray GeraDelta(const QByteArray& Anterior, const QByteArray& Novo, const QByteArray& Relatorios = {});

// What a delta rebuilt: each part's size and SHA-256 (lower-case hex).
struct ConteudoDelta {
    qint64 TamanhoPrograma = 0;
    QString Sha256Programa;
    bool TemRelatorios = false;
    qint64 TamanhoRelatorios = 0;
    QString Sha256Relatorios;
};

// Receives the rebuilt bytes in order, a block at a time.
using DestinoDelta = std::function<void(const char* Dados, qsizetype Tamanho)>;

// Applies the delta read from Delta (a file or a buffer: its streams are
// read where they lie, from its current position on) over Base, streaming:
// the new program goes to Programa and the reports archive, when the delta
// carries one, to Relatorios; memory stays within the streams' windows and
// a copy of Base (filtered in place when Base is handed over by move)
// whatever the delta says. Raises EFalhaDelta (Danificado, JanelaExcedida,
// ResultadoGrande, and ProgramaGrande for a Base past the bound); a wrong Base
// shows as Danificado, since its size or the digest of the result then
// differs.
ConteudoDelta LeDelta(QByteArray Base, QIODevice& Delta, const DestinoDelta& Programa,
                      const DestinoDelta& Relatorios);

// What the workstation expects of a delta: the digests published with it.
struct DeltaEsperado {
    QString Sha256Base;       // the earlier program it applies to
    QString Sha256Programa;   // the new program
    QString Sha256Relatorios; // the new reports archive; empty: the package has none
};

// The files' side: reads the earlier program Base (bounded) and checks its
// digest, rebuilds the new program into Programa and, when the delta carries
// it, the reports archive into Relatorios, and checks both against Esperado.
// Answers whether the reports archive was written. On any failure nothing
// is left at Programa or Relatorios and EFalhaDelta says why.
bool AplicaDelta(const QString& Base, const QString& Delta, const QString& Programa,
                 const QString& Relatorios, const DeltaEsperado& Esperado);

// The SHA-256 (lower-case hex) of a file read whole into memory, with the
// bytes, for programs up to MaiorExecutavelDelta; raises EFalhaDelta
// (Leitura, ProgramaGrande). One read: the bytes hashed are the bytes used.
struct ProgramaLido {
    QByteArray Bytes;
    QString Sha256;
};
ProgramaLido LePrograma(const QString& Arquivo);

} // namespace compactacao
