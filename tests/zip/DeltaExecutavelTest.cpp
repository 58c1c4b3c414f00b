#include "zip/DeltaExecutavel.h"

#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "zip/FiltroX86.h"
#include "zip/FluxosDelta.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

using compactacao::AplicaDelta;
using compactacao::DeltaEsperado;
using compactacao::EFalhaDelta;
using compactacao::FiltroX86;
using compactacao::GeraDelta;
using compactacao::GravaVarint;
using compactacao::GravaVarintComSinal;
using compactacao::MotivoDelta;
using suporte::GravaArquivo;
using suporte::LeArquivo;
using suporte::Sandbox;

namespace {

// A "program" of random bytes (incompressible, as machine code nearly is).
QByteArray Programa(qsizetype Tamanho, quint32 Semente) {
    QRandomGenerator gerador(Semente);
    QByteArray bytes(Tamanho, Qt::Uninitialized);
    gerador.fillRange(reinterpret_cast<quint32*>(bytes.data()), Tamanho / 4);
    return bytes;
}

// The next build: a few bytes changed here and there, a short insertion
// that moves everything after it, as a small source change does.
QByteArray ProximaVersao(QByteArray Anterior) {
    for (qsizetype i = 1000; i < Anterior.size(); i += Anterior.size() / 7) {
        Anterior[i] = static_cast<char>(Anterior[i] ^ 0x5A);
    }
    Anterior.insert(Anterior.size() / 3, QByteArray("nova funcionalidade"));
    return Anterior;
}

QString Sha256(const QByteArray& Bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

// Applies a delta in memory; the parts it rebuilt, or the reason it refused.
struct Aplicado {
    QByteArray Programa;
    QByteArray Relatorios;
    std::optional<MotivoDelta> Motivo;
};
Aplicado AplicaNaMemoria(const QByteArray& Base, const QByteArray& Delta) {
    Aplicado resultado;
    QBuffer entrada;
    entrada.setData(Delta);
    entrada.open(QIODevice::ReadOnly);
    try {
        const compactacao::ConteudoDelta conteudo = compactacao::LeDelta(
            Base, entrada, [&](const char* d, qsizetype n) { resultado.Programa.append(d, n); },
            [&](const char* d, qsizetype n) { resultado.Relatorios.append(d, n); });
        EXPECT_EQ(conteudo.Sha256Programa, Sha256(resultado.Programa));
        EXPECT_EQ(conteudo.TamanhoPrograma, resultado.Programa.size());
    } catch (const EFalhaDelta& falha) {
        resultado.Motivo = falha.Motivo();
    }
    return resultado;
}

// A frame header that asks for a window of 2^30 bytes for a stream of 1 MiB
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

// A delta laid out by hand, to say what a hostile one says: each stream's
// bytes before compression, or a frame given as it is.
struct DeltaMontado {
    qint64 tamanhoNovo = 0;
    qint64 tamanhoAnterior = 0;
    QByteArray sha256Novo = QByteArray(32, '\0');
    char versao = 1;
    char opcoes = 0;
    QByteArray passos{};
    QByteArray zeros{};
    QByteArray outros{};
    QByteArray valores{};
    QByteArray novos{};
    QByteArray quadroPassos{}; // when set, the steps' frame as it is

    QByteArray Bytes() const {
        QByteArray delta("RVXD");
        delta.append(versao);
        delta.append(opcoes);
        GravaVarint(delta, static_cast<quint64>(tamanhoNovo));
        GravaVarint(delta, static_cast<quint64>(tamanhoAnterior));
        delta.append(sha256Novo);
        const QByteArray fluxos[] = {quadroPassos.isEmpty() ? compactacao::ComprimeFluxo(passos)
                                                            : quadroPassos,
                                     compactacao::ComprimeFluxo(zeros), compactacao::ComprimeFluxo(outros),
                                     compactacao::ComprimeFluxo(valores), compactacao::ComprimeFluxo(novos)};
        for (const QByteArray& fluxo : fluxos) {
            GravaVarint(delta, static_cast<quint64>(fluxo.size()));
        }
        for (const QByteArray& fluxo : fluxos) {
            delta.append(fluxo);
        }
        return delta;
    }
};

QByteArray Passo(qint64 Salto, quint64 Soma, quint64 Copia) {
    QByteArray passo;
    GravaVarintComSinal(passo, Salto);
    GravaVarint(passo, Soma);
    GravaVarint(passo, Copia);
    return passo;
}

QByteArray Varints(std::initializer_list<quint64> Valores) {
    QByteArray bytes;
    for (const quint64 valor : Valores) {
        GravaVarint(bytes, valor);
    }
    return bytes;
}

QByteArray ExecutaZstd(const QStringList& Argumentos) {
    QProcess zstd;
    zstd.start(QStringLiteral("zstd"), Argumentos);
    EXPECT_TRUE(zstd.waitForFinished(60000));
    EXPECT_EQ(zstd.exitCode(), 0) << zstd.readAllStandardError().toStdString();
    return zstd.readAllStandardOutput();
}

// Real machine code: this test program.
QByteArray ProgramaDeVerdade() {
    return LeArquivo(QCoreApplication::applicationFilePath());
}

class DeltaExecutavelTest : public testing::Test {
protected:
    const QByteArray anterior = Programa(600 * 1024, 1);
    const QByteArray novo = ProximaVersao(anterior);
    const QByteArray relatorios = Programa(20 * 1024, 2);
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("delta"));
};

TEST_F(DeltaExecutavelTest, RefazONovoProgramaComUmDeltaPequeno) {
    for (const QByteArray& comRelatorios : {QByteArray(), relatorios}) {
        const QByteArray delta = GeraDelta(anterior, novo, comRelatorios);
        EXPECT_LT(delta.size(), 2048 + comRelatorios.size()) << "a small change gives a small delta";
        const Aplicado aplicado = AplicaNaMemoria(anterior, delta);
        ASSERT_FALSE(aplicado.Motivo);
        EXPECT_EQ(aplicado.Programa, novo);
        EXPECT_EQ(aplicado.Relatorios, comRelatorios);
    }
}

// Whatever the two programs are, the delta rebuilds the new one exactly;
// where little changed it stays small.
TEST_F(DeltaExecutavelTest, RefazQualquerParDeProgramas) {
    const QByteArray real = ProgramaDeVerdade();
    QByteArray realMudado = real;
    realMudado.insert(real.size() / 2, QByteArray("\xE8\x10\x00\x00\x00codigo novo", 16));
    QByteArray zerosMudados(1 << 20, '\0');
    zerosMudados[12345] = 'x';
    zerosMudados.insert(500000, QByteArray(300, '\0'));
    const struct {
        const char* caso;
        QByteArray anterior;
        QByteArray novo;
        qsizetype maior; // the delta's size at most
    } casos[] = {
        {"programa de verdade com código inserido", real, realMudado, 4096},
        {"longas corridas de zeros", QByteArray(1 << 20, '\0'), zerosMudados, 512},
        {"iguais", anterior, anterior, 256},
        {"anterior vazio", QByteArray(), relatorios, relatorios.size() + 256},
        {"novo vazio", anterior, QByteArray(), 256},
        {"nada em comum", anterior, Programa(100 * 1024, 9), 100 * 1024 + 256},
    };
    for (const auto& c : casos) {
        const QByteArray delta = GeraDelta(c.anterior, c.novo);
        EXPECT_LE(delta.size(), c.maior) << c.caso;
        const Aplicado aplicado = AplicaNaMemoria(c.anterior, delta);
        ASSERT_FALSE(aplicado.Motivo) << c.caso;
        EXPECT_EQ(aplicado.Programa, c.novo) << c.caso;
    }
}

// The branch filter is undone exactly, however the bytes arrive in blocks,
// on code and on data alike.
TEST(FiltroX86Test, VoltaAosMesmosBytesEmQualquerDivisao) {
    QByteArray desvios;
    for (int i = 0; i < 4000; ++i) {
        desvios.append(QByteArray::fromHex(i % 2 ? "e8fcffffff" : "e910000000"));
    }
    for (const QByteArray& original : {ProgramaDeVerdade(), Programa(256 * 1024, 5), desvios}) {
        QByteArray filtrado = original;
        FiltroX86(FiltroX86::Sentido::Absoluto).Converte(filtrado.data(), filtrado.size(), true);
        EXPECT_NE(filtrado, original) << "calls are made absolute";
        // Back in blocks of varying sizes, the unfinished tail handed again.
        FiltroX86 volta(FiltroX86::Sentido::Relativo);
        QByteArray refeito;
        QByteArray pendente;
        QRandomGenerator gerador(7);
        for (qsizetype i = 0; i < filtrado.size();) {
            const qsizetype bloco = std::min<qsizetype>(gerador.bounded(1, 9000), filtrado.size() - i);
            pendente += filtrado.mid(i, bloco);
            i += bloco;
            const qsizetype prontos = volta.Converte(pendente.data(), pendente.size(), i == filtrado.size());
            refeito += pendente.left(prontos);
            pendente.remove(0, prontos);
        }
        EXPECT_TRUE(pendente.isEmpty());
        EXPECT_EQ(refeito, original);
    }
}

// Each way a delta can go wrong on a workstation, in memory: every one is
// refused with its reason, never taken for a program.
TEST_F(DeltaExecutavelTest, DeltaDanificadoOuAlheioEhRecusado) {
    const QByteArray delta = GeraDelta(anterior, novo, relatorios);
    const qsizetype fimPrograma = delta.size() - relatorios.size() - 8;
    QByteArray umByteTrocado = delta;
    umByteTrocado[fimPrograma / 2] = static_cast<char>(umByteTrocado[fimPrograma / 2] ^ 1);
    QByteArray tamanhoRelatoriosMaior = delta;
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
        {"janela de 2^30 bytes", anterior,
         DeltaMontado{
             .tamanhoNovo = 1, .tamanhoAnterior = anterior.size(), .quadroPassos = QuadroJanelaEnorme()}
             .Bytes(),
         MotivoDelta::JanelaExcedida},
        {"base maior que o limite", QByteArray(compactacao::MaiorExecutavelDelta + 1, '\0'), delta,
         MotivoDelta::ProgramaGrande},
    };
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
    for (const auto& c : casos) {
        DeltaEsperado esperado = certo;
        c.muda(esperado);
        std::optional<MotivoDelta> motivo;
        try {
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
    EXPECT_EQ(LeArquivo(base), anterior) << "the installed program is only read";
}

// What a hostile or damaged delta can state in its layout: steps outside
// either program, runs and streams that do not add up, a header that lies.
// Each is refused with its reason, and no byte is handed out past the bounds.
TEST_F(DeltaExecutavelTest, LeiauteHostilEhRecusado) {
    const qint64 n = anterior.size();
    // A valid base: ten bytes rebuilt from the start with no difference.
    const DeltaMontado valido{.tamanhoNovo = 10,
                              .tamanhoAnterior = n,
                              .sha256Novo =
                                  QCryptographicHash::hash(anterior.left(10), QCryptographicHash::Sha256),
                              .passos = Passo(0, 10, 0),
                              .zeros = Varints({10}),
                              .outros = Varints({0})};
    const auto com = [&](const std::function<void(DeltaMontado&)>& Muda) {
        DeltaMontado d = valido;
        Muda(d);
        return d.Bytes();
    };
    const QByteArray bytesValido = valido.Bytes();
    QByteArray fluxoCortado = bytesValido;
    fluxoCortado.chop(3);
    const struct {
        const char* caso;
        QByteArray delta;
        MotivoDelta motivo;
    } casos[] = {
        {"salto para depois do fim do anterior",
         com([&](DeltaMontado& d) { d.passos = Passo(n + 1, 10, 0); }), MotivoDelta::Danificado},
        {"soma passa do fim do anterior", com([&](DeltaMontado& d) { d.passos = Passo(n - 5, 10, 0); }),
         MotivoDelta::Danificado},
        {"salto para antes do início", com([&](DeltaMontado& d) { d.passos = Passo(-1, 10, 0); }),
         MotivoDelta::Danificado},
        {"salto enorme (transbordo)",
         com([&](DeltaMontado& d) { d.passos = Passo(std::numeric_limits<qint64>::min() / 2, 10, 0); }),
         MotivoDelta::Danificado},
        {"passo passa do tamanho do novo", com([&](DeltaMontado& d) { d.passos = Passo(0, 10, 1); }),
         MotivoDelta::Danificado},
        {"passo vazio", com([&](DeltaMontado& d) { d.passos = Passo(0, 0, 0) + Passo(0, 10, 0); }),
         MotivoDelta::Danificado},
        {"passos que não chegam ao tamanho", com([&](DeltaMontado& d) { d.tamanhoNovo = 11; }),
         MotivoDelta::Danificado},
        {"passos sobrando", com([&](DeltaMontado& d) { d.passos += Passo(0, 1, 0); }),
         MotivoDelta::Danificado},
        {"corrida vazia", com([&](DeltaMontado& d) {
             d.zeros = Varints({0, 10}), d.outros = Varints({0, 0});
         }),
         MotivoDelta::Danificado},
        {"corrida maior que o limite",
         com([&](DeltaMontado& d) { d.zeros = Varints({quint64(compactacao::MaiorExecutavelDelta) + 1}); }),
         MotivoDelta::Danificado},
        {"diferenças faltando",
         com([&](DeltaMontado& d) { d.zeros = Varints({5}), d.outros = Varints({5}); }),
         MotivoDelta::Danificado},
        {"bytes novos sobrando", com([&](DeltaMontado& d) { d.novos = "x"; }), MotivoDelta::Danificado},
        {"número de mais de nove bytes",
         com([&](DeltaMontado& d) { d.passos = QByteArray(10, '\x80') + "\x01"; }), MotivoDelta::Danificado},
        {"fluxo cortado", fluxoCortado, MotivoDelta::Danificado},
        {"resumo diferente", com([&](DeltaMontado& d) { d.sha256Novo[0] = 'x'; }), MotivoDelta::Danificado},
        {"anterior de outro tamanho", com([&](DeltaMontado& d) { d.tamanhoAnterior = n + 1; }),
         MotivoDelta::Danificado},
        {"novo maior que o limite",
         com([&](DeltaMontado& d) { d.tamanhoNovo = compactacao::MaiorExecutavelDelta + 1; }),
         MotivoDelta::ResultadoGrande},
        {"outra versão do leiaute", com([&](DeltaMontado& d) { d.versao = 2; }), MotivoDelta::Danificado},
        {"opção desconhecida", com([&](DeltaMontado& d) { d.opcoes = 2; }), MotivoDelta::Danificado},
        {"cabeçalho cortado", bytesValido.left(20), MotivoDelta::Danificado},
    };
    {
        const Aplicado aplicado = AplicaNaMemoria(anterior, bytesValido);
        ASSERT_FALSE(aplicado.Motivo) << "the base case is a delta";
        EXPECT_EQ(aplicado.Programa, anterior.left(10));
    }
    for (const auto& c : casos) {
        const Aplicado aplicado = AplicaNaMemoria(anterior, c.delta);
        ASSERT_TRUE(aplicado.Motivo) << c.caso;
        EXPECT_EQ(*aplicado.Motivo, c.motivo) << c.caso;
        EXPECT_LE(aplicado.Programa.size(), 11) << c.caso;
    }
}

// A delta of the first layout (a bare zstd frame made in patch-from mode, as
// zstd's own tool makes it) is no delta of this one.
TEST_F(DeltaExecutavelTest, DeltaDoLeiauteAnteriorEhDanificado) {
    const QString arquivoAnterior = pasta + QStringLiteral("/anterior");
    const QString arquivoNovo = pasta + QStringLiteral("/novo");
    const QString dele = pasta + QStringLiteral("/dele.zst");
    GravaArquivo(arquivoAnterior, anterior);
    GravaArquivo(arquivoNovo, novo);
    ExecutaZstd({QStringLiteral("-q"), QStringLiteral("-f"),
                 QStringLiteral("--patch-from=") + arquivoAnterior, arquivoNovo, QStringLiteral("-o"), dele});
    const Aplicado aplicado = AplicaNaMemoria(anterior, LeArquivo(dele));
    ASSERT_TRUE(aplicado.Motivo);
    EXPECT_EQ(*aplicado.Motivo, MotivoDelta::Danificado);
    EXPECT_TRUE(aplicado.Programa.isEmpty());
}

} // namespace
