#pragma once

#include "platform/OrvExcecoes.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace compactacao {

// The difference between two builds of one of the maker's programs, so that a
// workstation that has the earlier one fetches a few kilobytes instead of the
// whole package. A delta file is a zstd stream:
//
//   one zstd frame: the new program, compressed with the earlier program as
//     its prefix (libzstd's patch-from mode), with its size and checksum;
//   when the reports archive changed since that earlier package: one
//     skippable frame (magic 0x184D2A5E, 32-bit little-endian length) that
//     holds the new reports archive whole;
//   nothing else.
//
// `zstd -d --patch-from=EARLIER` reads it too (skipping the reports).

// A workstation applies a delta with the earlier program and the new one's
// window in memory; both are bounded so that a hostile or damaged delta
// cannot ask for more. The largest program a delta is made for or applied
// to, and the largest window (2^27 bytes) a delta may ask for: the window
// must reach from the end of the new program back into the earlier one.
constexpr qint64 MaiorExecutavelDelta = qint64(64) << 20;
constexpr int JanelaMaximaDelta = 27;
// The reports archive a delta may carry; no system's reports come near it.
constexpr qint64 MaiorRelatoriosDelta = qint64(1) << 30;

// Why a delta could not be made or applied: every one of them sends the
// workstation back to the full package, and the log names it.
enum class MotivoDelta {
    Leitura,            // a file cannot be read
    ProgramaGrande,     // the earlier or the new program is larger than MaiorExecutavelDelta
    BaseDiferente,      // the earlier program is not the one the delta was made for
    Danificado,         // the delta is not one, or its data do not check (checksum, layout)
    JanelaExcedida,     // the delta asks for a window larger than 2^JanelaMaximaDelta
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

// Applies the delta read from Delta over Base, streaming: the new program
// goes to Programa and the reports archive, when the delta carries one, to
// Relatorios; memory stays within the window whatever the delta says. Raises
// EFalhaDelta (Danificado, JanelaExcedida, ResultadoGrande, and
// ProgramaGrande for a Base past the bound); a wrong Base shows as Danificado,
// since the checksum of the result then fails.
ConteudoDelta LeDelta(const QByteArray& Base, QIODevice& Delta, const DestinoDelta& Programa,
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
