/*
 * Tests the executable delta of the zip engine. GeraDelta turns an old program, a new one and an
 * optional reports payload into one byte string, and LeDelta (in memory) or AplicaDelta (on files)
 * rebuild both parts from the old program. Each program is random bytes, and the next build is the
 * previous one with a few flipped bytes and a short insertion. AplicaNaMemoria collects what
 * LeDelta streams through its two callbacks and turns an EFalhaDelta into its reason; AplicaDelta
 * also checks published SHA-256 digests. The system zstd tool reads our deltas with --patch-from,
 * and ours read its.
 */
#include "zip/DeltaExecutavel.h"

#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using compactacao::AplicaDelta;
using compactacao::DeltaEsperado;
using compactacao::EFalhaDelta;
using compactacao::GeraDelta;
using compactacao::MotivoDelta;
using suporte::GravaArquivo;
using suporte::LeArquivo;
using suporte::Sandbox;

namespace {

// A "program" of random bytes (incompressible, as machine code nearly is).
QByteArray Programa(qsizetype Tamanho, quint32 Semente) {
    QRandomGenerator gerador(Semente);
    QByteArray bytes(Tamanho, Qt::Uninitialized);
    // fillRange writes Tamanho / 4 words of 32 bits, so every byte is set only when Tamanho is a
    // multiple of 4, as 600 KiB and 20 KiB are.
    gerador.fillRange(reinterpret_cast<quint32*>(bytes.data()), Tamanho / 4);
    return bytes;
}

// The next build: a few bytes changed here and there, a short insertion
// that moves everything after it, as a small source change does.
QByteArray ProximaVersao(QByteArray Anterior) {
    // The step is a seventh of the size: for 614400 bytes it is 87771, so bytes 1000, 88771, ...
    // 527626 are flipped, seven in all.
    for (qsizetype i = 1000; i < Anterior.size(); i += Anterior.size() / 7) {
        Anterior[i] = static_cast<char>(Anterior[i] ^ 0x5A);
    }
    // The 19 bytes go in at a third of the size (204800 for 600 KiB), so every later byte shifts
    // and a delta must find moved matches, not only equal offsets.
    Anterior.insert(Anterior.size() / 3, QByteArray("nova funcionalidade"));
    return Anterior;
}

QString Sha256(const QByteArray& Bytes) {
    // Lowercase hex, the same form the digests of ConteudoDelta and DeltaEsperado are compared in.
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

// Applies a delta in memory; the parts it rebuilt, or the reason it refused.
struct Aplicado {
    QByteArray Programa;
    QByteArray Relatorios;
    std::optional<MotivoDelta> Motivo;
};
// The delta is read from a read-only QBuffer; each callback appends its chunks in the order
// LeDelta emits them, so Programa and Relatorios hold the whole parts once it returns.
Aplicado AplicaNaMemoria(const QByteArray& Base, const QByteArray& Delta) {
    Aplicado resultado;
    QBuffer entrada;
    entrada.setData(Delta);
    entrada.open(QIODevice::ReadOnly);
    try {
        const compactacao::ConteudoDelta conteudo = compactacao::LeDelta(
            Base, entrada, [&](const char* d, qsizetype n) { resultado.Programa.append(d, n); },
            [&](const char* d, qsizetype n) { resultado.Relatorios.append(d, n); });
        // LeDelta reports the digest and size of the program it rebuilt; both must agree with the
        // bytes actually streamed to the callback.
        EXPECT_EQ(conteudo.Sha256Programa, Sha256(resultado.Programa));
        EXPECT_EQ(conteudo.TamanhoPrograma, resultado.Programa.size());
    } catch (const EFalhaDelta& falha) {
        // On refusal whatever was streamed before the throw stays in Programa and Relatorios;
        // callers look only at Motivo then.
        resultado.Motivo = falha.Motivo();
    }
    return resultado;
}

// A frame header that asks for a window of 2^30 bytes for a program of 1 MiB
// (more than one output block, so the decoder must keep a window): the
// header alone must be refused, before any memory is taken for it.
QByteArray QuadroJanelaEnorme() {
    QByteArray quadro;
    quadro.append("\x28\xB5\x2F\xFD", 4);
    quadro.append('\x80');                     // four-byte content size, a window descriptor follows
    quadro.append(static_cast<char>(20 << 3)); // window 2^(10+20)
    quadro.append("\x00\x00\x10\x00", 4);      // 1 MiB
    quadro.append("\x40\x1F\x00", 3);          // a raw block of 1000 bytes, not the last
    quadro.append(QByteArray(1000, 'x'));
    return quadro;
}

class DeltaExecutavelTest : public testing::Test {
protected:
    // Members are initialised in declaration order, so anterior must stay above novo, which is
    // built from it; each test gets fresh values and a fresh sandbox folder.
    const QByteArray anterior = Programa(600 * 1024, 1);
    const QByteArray novo = ProximaVersao(anterior);
    const QByteArray relatorios = Programa(20 * 1024, 2);
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("delta"));
};

TEST_F(DeltaExecutavelTest, RefazONovoProgramaComUmDeltaPequeno) {
    for (const QByteArray& comRelatorios : {QByteArray(), relatorios}) {
        const QByteArray delta = GeraDelta(anterior, novo, comRelatorios);
        // With 600 KiB random programs, a whole copy would be far larger; the bound allows 2 KiB
        // for the change plus the reports, which are random and so pass at about their own size.
        EXPECT_LT(delta.size(), 2048 + comRelatorios.size()) << "a small change gives a small delta";
        const Aplicado aplicado = AplicaNaMemoria(anterior, delta);
        ASSERT_FALSE(aplicado.Motivo);
        EXPECT_EQ(aplicado.Programa, novo);
        EXPECT_EQ(aplicado.Relatorios, comRelatorios);
    }
}

// Each way a delta can go wrong on a workstation, in memory: every one is
// refused with its reason, never taken for a program.
TEST_F(DeltaExecutavelTest, DeltaDanificadoOuAlheioEhRecusado) {
    const QByteArray delta = GeraDelta(anterior, novo, relatorios);
    // The test treats the delta as the program part, then 8 bytes whose last four are the reports'
    // size in little endian, then the reports; fimPrograma is where those 8 bytes begin.
    const qsizetype fimPrograma = delta.size() - relatorios.size() - 8;
    QByteArray umByteTrocado = delta;
    umByteTrocado[fimPrograma / 2] = static_cast<char>(umByteTrocado[fimPrograma / 2] ^ 1);
    QByteArray tamanhoRelatoriosMaior = delta;
    // Writes relatorios.size() + 1 over the announced size, so the reader expects one byte more
    // than is there.
    qToLittleEndian<quint32>(static_cast<quint32>(relatorios.size() + 1),
                             tamanhoRelatoriosMaior.data() + fimPrograma + 4);
    const struct {
        const char* caso;
        QByteArray base;
        QByteArray delta;
        MotivoDelta motivo;
    } casos[] = {
        {"outro programa instalado", Programa(600 * 1024, 3), delta, MotivoDelta::Danificado},
        {"um byte trocado", anterior, umByteTrocado, MotivoDelta::Danificado},
        {"cortado no programa", anterior, delta.left(fimPrograma / 2), MotivoDelta::Danificado},
        {"cortado nos relatórios", anterior, delta.left(delta.size() - 1), MotivoDelta::Danificado},
        {"relatórios anunciados maiores", anterior, tamanhoRelatoriosMaior, MotivoDelta::Danificado},
        {"algo depois dos relatórios", anterior, delta + "x", MotivoDelta::Danificado},
        {"vazio", anterior, QByteArray(), MotivoDelta::Danificado},
        {"não é zstd", anterior, QByteArray(4096, 'A'), MotivoDelta::Danificado},
        {"começa pelos relatórios", anterior, delta.mid(fimPrograma), MotivoDelta::Danificado},
        {"janela de 2^30 bytes", anterior, QuadroJanelaEnorme(), MotivoDelta::JanelaExcedida},
        {"base maior que o limite", QByteArray(compactacao::MaiorExecutavelDelta + 1, '\0'), delta,
         MotivoDelta::ProgramaGrande},
    };
    // ASSERT stops at the first case that is accepted, so one bad case does not dereference an
    // empty Motivo.
    for (const auto& c : casos) {
        const Aplicado aplicado = AplicaNaMemoria(c.base, c.delta);
        ASSERT_TRUE(aplicado.Motivo) << c.caso;
        EXPECT_EQ(*aplicado.Motivo, c.motivo) << c.caso;
    }
}

// The files' side: the digests published with the delta decide, and a
// refused delta leaves nothing behind.
TEST_F(DeltaExecutavelTest, AplicaNosArquivosConferindoOsResumos) {
    const QString base = pasta + QStringLiteral("/KTR.EXE");
    const QString arquivoDelta = pasta + QStringLiteral("/AT-KTR.delta");
    const QString programa = pasta + QStringLiteral("/trabalho-KTR.EXE");
    const QString arquivoRelatorios = pasta + QStringLiteral("/KTR.ZIP");
    GravaArquivo(base, anterior);
    GravaArquivo(arquivoDelta, GeraDelta(anterior, novo, relatorios));
    // The digests of the base, the rebuilt program and the reports, as published; each case
    // changes one of them.
    const DeltaEsperado certo{Sha256(anterior), Sha256(novo), Sha256(relatorios)};
    const struct {
        const char* caso;
        std::function<void(DeltaEsperado&)> muda;
        std::optional<MotivoDelta> motivo;
    } casos[] = {
        {"publicado", [](DeltaEsperado&) {}, std::nullopt},
        {"programa instalado alterado localmente", [&](DeltaEsperado& e) { e.Sha256Base = Sha256(novo); },
         MotivoDelta::BaseDiferente},
        {"resultado difere do resumo assinado",
         [&](DeltaEsperado& e) { e.Sha256Programa = Sha256(anterior); }, MotivoDelta::ResultadoDiferente},
        {"relatórios diferem", [&](DeltaEsperado& e) { e.Sha256Relatorios = Sha256(novo); },
         MotivoDelta::ResultadoDiferente},
    };
    // The first case succeeds and writes both outputs, so the refused cases after it also prove
    // that a refusal removes outputs already at those paths.
    for (const auto& c : casos) {
        DeltaEsperado esperado = certo;
        c.muda(esperado);
        std::optional<MotivoDelta> motivo;
        try {
            // AplicaDelta returns true on success and reports refusal by throwing, with a
            // non-empty message.
            EXPECT_TRUE(AplicaDelta(base, arquivoDelta, programa, arquivoRelatorios, esperado)) << c.caso;
        } catch (const EFalhaDelta& falha) {
            motivo = falha.Motivo();
            EXPECT_FALSE(falha.Mensagem().isEmpty());
        }
        EXPECT_EQ(motivo, c.motivo) << c.caso;
        if (c.motivo) {
            EXPECT_FALSE(QFileInfo::exists(programa)) << c.caso;
            EXPECT_FALSE(QFileInfo::exists(arquivoRelatorios)) << c.caso;
        } else {
            EXPECT_EQ(LeArquivo(programa), novo);
            EXPECT_EQ(LeArquivo(arquivoRelatorios), relatorios);
        }
    }
    // After all four cases, including three refusals, the base file still holds the old program.
    EXPECT_EQ(LeArquivo(base), anterior) << "the installed program is only read";
}

QByteArray ExecutaZstd(const QStringList& Argumentos) {
    QProcess zstd;
    zstd.start(QStringLiteral("zstd"), Argumentos);
    // Waits at most 60 seconds; a timeout or non-zero exit fails the test with zstd's error output
    // shown.
    EXPECT_TRUE(zstd.waitForFinished(60000));
    EXPECT_EQ(zstd.exitCode(), 0) << zstd.readAllStandardError().toStdString();
    return zstd.readAllStandardOutput();
}

// zstd's own tool is the peer: it reads our deltas, and ours read its.
TEST_F(DeltaExecutavelTest, ConversaComOZstdDoSistema) {
    const QString arquivoAnterior = pasta + QStringLiteral("/anterior");
    const QString arquivoNovo = pasta + QStringLiteral("/novo");
    const QString nosso = pasta + QStringLiteral("/nosso.zst");
    const QString dele = pasta + QStringLiteral("/dele.zst");
    GravaArquivo(arquivoAnterior, anterior);
    GravaArquivo(arquivoNovo, novo);
    GravaArquivo(nosso, GeraDelta(anterior, novo, relatorios));
    // zstd decodes our delta against the old program and must print exactly the new one, so the
    // reports after the program part add nothing to its output.
    EXPECT_EQ(ExecutaZstd({QStringLiteral("-d"), QStringLiteral("-c"),
                           QStringLiteral("--patch-from=") + arquivoAnterior, nosso}),
              novo);
    // A delta written by zstd itself carries no reports, which LeDelta must accept as an empty
    // part.
    ExecutaZstd({QStringLiteral("-q"), QStringLiteral("-f"),
                 QStringLiteral("--patch-from=") + arquivoAnterior, arquivoNovo, QStringLiteral("-o"), dele});
    const Aplicado aplicado = AplicaNaMemoria(anterior, LeArquivo(dele));
    ASSERT_FALSE(aplicado.Motivo);
    EXPECT_EQ(aplicado.Programa, novo);
    EXPECT_TRUE(aplicado.Relatorios.isEmpty());
}

} // namespace
