#include "zip/DeltaExecutavel.h"

#include "platform/Descritor.h"
#include "zip/DiferencaProgramas.h"
#include "zip/FiltroX86.h"
#include "zip/FluxosDelta.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>
#include <zstd.h>

namespace compactacao {

namespace {

constexpr char Marca[] = {'R', 'V', 'X', 'D'};
constexpr qsizetype TamanhoMarca = 4;
constexpr char Versao = 1;
constexpr unsigned char OpcaoFiltroX86 = 0x01;
constexpr qsizetype TamanhoResumo = 32;
// The header at its longest: mark, version, options, two sizes, the digest
// and the five streams' sizes, each size at most ten LEB128 bytes.
constexpr qsizetype MaiorCabecalho = TamanhoMarca + 2 + 2 * 10 + TamanhoResumo + 5 * 10;
// The skippable frame that carries the reports archive.
constexpr quint32 MarcaRelatorios = ZSTD_MAGIC_SKIPPABLE_START | 0xE;
constexpr qsizetype CabecalhoQuadro = 8;
// The block in which the new program is rebuilt and handed on.
constexpr qint64 BlocoSaida = 64 * 1024;

struct LiberaResumo {
    void operator()(EVP_MD_CTX* Contexto) const { EVP_MD_CTX_free(Contexto); }
};

// A SHA-256 fed block by block.
class Sha256Incremental {
public:
    Sha256Incremental() : FContexto(EVP_MD_CTX_new()) {
        if (!FContexto || EVP_DigestInit_ex(FContexto.get(), EVP_sha256(), nullptr) != 1) {
            throw std::bad_alloc();
        }
    }
    void Adiciona(const char* Dados, qsizetype Tamanho) {
        EVP_DigestUpdate(FContexto.get(), Dados, static_cast<size_t>(Tamanho));
    }
    QByteArray Resumo() {
        unsigned char resumo[EVP_MAX_MD_SIZE];
        unsigned int tamanho = 0;
        EVP_DigestFinal_ex(FContexto.get(), resumo, &tamanho);
        return QByteArray(reinterpret_cast<const char*>(resumo), static_cast<qsizetype>(tamanho));
    }

private:
    std::unique_ptr<EVP_MD_CTX, LiberaResumo> FContexto;
};

QString Hex(const QByteArray& Resumo) {
    return QString::fromLatin1(Resumo.toHex());
}

[[noreturn]] void Falha(MotivoDelta Motivo, const QString& Texto) {
    throw EFalhaDelta(Motivo, Texto);
}

[[noreturn]] void FalhaDanificado(const QString& Texto) {
    Falha(MotivoDelta::Danificado, Texto);
}

void ExigeTamanhoPrograma(qint64 Tamanho, const QString& Qual) {
    if (Tamanho > MaiorExecutavelDelta) {
        Falha(MotivoDelta::ProgramaGrande, QStringLiteral("%1 tem %2 bytes, mais que os %3 de um delta")
                                               .arg(Qual)
                                               .arg(Tamanho)
                                               .arg(MaiorExecutavelDelta));
    }
}

// The streams, in the order the header gives their sizes.
enum Fluxo { Passos, Zeros, Outros, Valores, Novos, QuantosFluxos };
constexpr const char* NomesFluxos[QuantosFluxos] = {
    "dos passos", "das corridas de zeros", "das corridas de diferenças", "das diferenças", "dos bytes novos"};

struct CabecalhoDelta {
    bool FiltroX86 = false;
    qint64 TamanhoNovo = 0;
    qint64 TamanhoAnterior = 0;
    QByteArray Sha256Novo;
    std::array<qint64, QuantosFluxos> Fluxos{};
    qint64 Tamanho = 0; // of the header itself
};

// The three streams the steps fill, before compression.
struct FluxosAbertos {
    QByteArray Passos;
    QByteArray Diferencas;
    QByteArray Novos;
};

FluxosAbertos Separa(const std::vector<PassoDelta>& Passos, const QByteArray& Anterior,
                     const QByteArray& Novo) {
    FluxosAbertos fluxos;
    qint64 reconstruidos = 0;
    for (const PassoDelta& passo : Passos) {
        reconstruidos += passo.Soma;
    }
    fluxos.Diferencas.reserve(reconstruidos);
    qint64 noAnterior = 0;
    qint64 noNovo = 0;
    for (const PassoDelta& passo : Passos) {
        GravaVarintComSinal(fluxos.Passos, passo.Salto);
        GravaVarint(fluxos.Passos, static_cast<quint64>(passo.Soma));
        GravaVarint(fluxos.Passos, static_cast<quint64>(passo.Copia));
        noAnterior += passo.Salto;
        for (qint64 i = 0; i < passo.Soma; ++i) {
            fluxos.Diferencas.append(static_cast<char>(Novo[noNovo + i] - Anterior[noAnterior + i]));
        }
        noAnterior += passo.Soma;
        noNovo += passo.Soma;
        fluxos.Novos.append(Novo.constData() + noNovo, passo.Copia);
        noNovo += passo.Copia;
    }
    return fluxos;
}

QByteArray Filtrado(QByteArray Programa) {
    FiltroX86(FiltroX86::Sentido::Absoluto).Converte(Programa.data(), Programa.size(), true);
    return Programa;
}

// The delta's header and streams for one way of comparing the programs.
QByteArray Compara(const QByteArray& Anterior, const QByteArray& Novo, const QByteArray& Sha256Novo,
                   bool ComFiltro) {
    const QByteArray anterior = ComFiltro ? Filtrado(Anterior) : Anterior;
    const QByteArray novo = ComFiltro ? Filtrado(Novo) : Novo;
    const FluxosAbertos abertos = Separa(ComparaProgramas(anterior, novo), anterior, novo);
    const CorridasDiferenca corridas = CodificaDiferencas(abertos.Diferencas);
    const QByteArray fluxos[QuantosFluxos] = {ComprimeFluxo(abertos.Passos), ComprimeFluxo(corridas.Zeros),
                                              ComprimeFluxo(corridas.Outros), ComprimeFluxo(corridas.Valores),
                                              ComprimeFluxo(abertos.Novos)};
    QByteArray delta(Marca, TamanhoMarca);
    delta.append(Versao);
    delta.append(static_cast<char>(ComFiltro ? OpcaoFiltroX86 : 0));
    GravaVarint(delta, static_cast<quint64>(Novo.size()));
    GravaVarint(delta, static_cast<quint64>(Anterior.size()));
    delta.append(Sha256Novo);
    for (const QByteArray& fluxo : fluxos) {
        GravaVarint(delta, static_cast<quint64>(fluxo.size()));
    }
    for (const QByteArray& fluxo : fluxos) {
        delta.append(fluxo);
    }
    return delta;
}

QByteArray QuadroRelatorios(const QByteArray& Relatorios) {
    if (Relatorios.size() > MaiorRelatoriosDelta) {
        Falha(MotivoDelta::ResultadoGrande,
              QStringLiteral("o arquivo de relatórios tem %1 bytes, mais que os %2 de um delta")
                  .arg(Relatorios.size())
                  .arg(MaiorRelatoriosDelta));
    }
    QByteArray quadro(CabecalhoQuadro, Qt::Uninitialized);
    qToLittleEndian<quint32>(MarcaRelatorios, quadro.data());
    qToLittleEndian<quint32>(static_cast<quint32>(Relatorios.size()), quadro.data() + 4);
    return quadro + Relatorios;
}

// Reads the header's fields in order out of its first bytes.
class LeitorCabecalho {
public:
    explicit LeitorCabecalho(QByteArray Bytes) : FBytes(std::move(Bytes)) {}

    QByteArray Bytes(qsizetype Tamanho) {
        if (FBytes.size() - FLidos < Tamanho) {
            FalhaDanificado(QStringLiteral("o cabeçalho do delta está cortado"));
        }
        FLidos += Tamanho;
        return FBytes.mid(FLidos - Tamanho, Tamanho);
    }
    // A size: LEB128 of at most ten bytes, within Limite.
    qint64 Tamanho(qint64 Limite, MotivoDelta Motivo, const QString& Qual) {
        quint64 valor = 0;
        for (int deslocamento = 0;; deslocamento += 7) {
            if (deslocamento > MaiorDeslocamentoVarint) {
                FalhaDanificado(QStringLiteral("o cabeçalho do delta traz um número longo demais"));
            }
            const auto byte = static_cast<unsigned char>(Bytes(1)[0]);
            valor |= quint64(byte & 0x7F) << deslocamento;
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        if (valor > static_cast<quint64>(Limite)) {
            Falha(Motivo,
                  QStringLiteral("%1 do delta teria %2 bytes, mais que %3").arg(Qual).arg(valor).arg(Limite));
        }
        return static_cast<qint64>(valor);
    }
    qint64 Lidos() const { return FLidos; }

private:
    QByteArray FBytes;
    qint64 FLidos = 0;
};

CabecalhoDelta LeCabecalho(QIODevice& Delta, qint64 Inicio) {
    LeitorCabecalho leitor(Delta.read(MaiorCabecalho));
    if (leitor.Bytes(TamanhoMarca) != QByteArray(Marca, TamanhoMarca)) {
        FalhaDanificado(QStringLiteral("o arquivo não é um delta"));
    }
    if (leitor.Bytes(1)[0] != Versao) {
        FalhaDanificado(QStringLiteral("o delta é de uma versão que este programa não lê"));
    }
    const auto opcoes = static_cast<unsigned char>(leitor.Bytes(1)[0]);
    if ((opcoes & ~OpcaoFiltroX86) != 0) {
        FalhaDanificado(QStringLiteral("o delta pede opções desconhecidas"));
    }
    CabecalhoDelta cabecalho;
    cabecalho.FiltroX86 = (opcoes & OpcaoFiltroX86) != 0;
    cabecalho.TamanhoNovo =
        leitor.Tamanho(MaiorExecutavelDelta, MotivoDelta::ResultadoGrande, QStringLiteral("o programa"));
    cabecalho.TamanhoAnterior =
        leitor.Tamanho(MaiorExecutavelDelta, MotivoDelta::Danificado, QStringLiteral("o programa anterior"));
    cabecalho.Sha256Novo = leitor.Bytes(TamanhoResumo);
    // The streams lie within the file: a delta cut short is known before
    // anything is rebuilt.
    qint64 resta = Delta.size() - Inicio;
    for (qint64& fluxo : cabecalho.Fluxos) {
        fluxo = leitor.Tamanho(resta, MotivoDelta::Danificado, QStringLiteral("um fluxo"));
        resta -= fluxo;
    }
    cabecalho.Tamanho = leitor.Lidos();
    if (cabecalho.Tamanho > resta) {
        FalhaDanificado(QStringLiteral("o delta está cortado"));
    }
    return cabecalho;
}

// The rebuilt program on its way out: the branch filter undone when the
// delta was made with it, the size counted and the digest taken.
class SaidaPrograma {
public:
    SaidaPrograma(bool ComFiltro, const DestinoDelta& Destino, ConteudoDelta& Conteudo)
        : FComFiltro(ComFiltro), FDestino(Destino), FConteudo(Conteudo) {}

    // In blocks of BlocoSaida, however long a region of the earlier program
    // is taken as it is.
    void Adiciona(const char* Dados, qsizetype Tamanho) {
        for (qsizetype feito = 0; feito < Tamanho; feito += BlocoSaida) {
            const qsizetype parte = std::min<qsizetype>(Tamanho - feito, BlocoSaida);
            if (!FComFiltro) {
                Entrega(Dados + feito, parte);
                continue;
            }
            FPendente.append(Dados + feito, parte);
            const qsizetype prontos = FFiltro.Converte(FPendente.data(), FPendente.size(), false);
            Entrega(FPendente.constData(), prontos);
            FPendente.remove(0, prontos);
        }
    }
    // Answers the digest of everything handed on.
    QByteArray Fecha() {
        FFiltro.Converte(FPendente.data(), FPendente.size(), true);
        Entrega(FPendente.constData(), FPendente.size());
        FPendente.clear();
        return FResumo.Resumo();
    }

private:
    void Entrega(const char* Dados, qsizetype Tamanho) {
        if (Tamanho == 0) {
            return;
        }
        FResumo.Adiciona(Dados, Tamanho);
        FDestino(Dados, Tamanho);
        FConteudo.TamanhoPrograma += Tamanho;
    }

    bool FComFiltro;
    const DestinoDelta& FDestino;
    ConteudoDelta& FConteudo;
    FiltroX86 FFiltro{FiltroX86::Sentido::Relativo};
    QByteArray FPendente;
    Sha256Incremental FResumo;
};

// The streams of one delta, each read where the header puts it.
struct LeitoresDelta {
    LeitoresDelta(QIODevice& Delta, const CabecalhoDelta& Cabecalho, qint64 Inicio)
        : Passos(Delta, Inicio, Cabecalho.Fluxos[Fluxo::Passos], NomesFluxos[Fluxo::Passos]),
          Zeros(Delta, Passos.Fim(), Cabecalho.Fluxos[Fluxo::Zeros], NomesFluxos[Fluxo::Zeros]),
          Outros(Delta, Zeros.Fim(), Cabecalho.Fluxos[Fluxo::Outros], NomesFluxos[Fluxo::Outros]),
          Valores(Delta, Outros.Fim(), Cabecalho.Fluxos[Fluxo::Valores], NomesFluxos[Fluxo::Valores]),
          Novos(Delta, Valores.Fim(), Cabecalho.Fluxos[Fluxo::Novos], NomesFluxos[Fluxo::Novos]),
          Diferencas(Zeros, Outros, Valores) {}

    LeitorFluxo Passos;
    LeitorFluxo Zeros;
    LeitorFluxo Outros;
    LeitorFluxo Valores;
    LeitorFluxo Novos;
    LeitorDiferencas Diferencas;
};

// The next step, checked against what is left of the new program and
// against the earlier one: nothing is read outside it.
PassoDelta LePasso(LeitorFluxo& Passos, qint64 Faltam, qint64 NoAnterior, qint64 TamanhoAnterior) {
    const qint64 salto = Passos.LeVarintComSinal();
    const quint64 soma = Passos.LeVarint();
    const quint64 copia = Passos.LeVarint();
    if (soma + copia == 0 || soma > quint64(Faltam) || copia > quint64(Faltam) - soma) {
        FalhaDanificado(QStringLiteral("um passo do delta passa do tamanho do programa"));
    }
    if (salto < -TamanhoAnterior || salto > TamanhoAnterior || NoAnterior + salto < 0 ||
        quint64(NoAnterior + salto) + soma > quint64(TamanhoAnterior)) {
        FalhaDanificado(QStringLiteral("um passo do delta aponta para fora do programa anterior"));
    }
    return {salto, static_cast<qint64>(soma), static_cast<qint64>(copia)};
}

// Rebuilds the new program step by step into Saida.
void Refaz(const QByteArray& Anterior, LeitoresDelta& Leitores, qint64 TamanhoNovo, SaidaPrograma& Saida) {
    std::vector<char> bloco(BlocoSaida);
    qint64 feito = 0;
    qint64 noAnterior = 0;
    while (feito < TamanhoNovo) {
        const PassoDelta passo = LePasso(Leitores.Passos, TamanhoNovo - feito, noAnterior, Anterior.size());
        noAnterior += passo.Salto;
        for (qint64 faltam = passo.Soma; faltam > 0;) {
            const qint64 iguais = Leitores.Diferencas.PulaZeros(faltam);
            if (iguais > 0) {
                Saida.Adiciona(Anterior.constData() + noAnterior, iguais);
                noAnterior += iguais;
                faltam -= iguais;
                continue;
            }
            const qint64 parte = std::min(faltam, BlocoSaida);
            Leitores.Diferencas.Le(bloco.data(), parte);
            const char* anterior = Anterior.constData() + noAnterior;
            for (qint64 i = 0; i < parte; ++i) {
                bloco[static_cast<size_t>(i)] =
                    static_cast<char>(bloco[static_cast<size_t>(i)] + anterior[i]);
            }
            Saida.Adiciona(bloco.data(), parte);
            noAnterior += parte;
            faltam -= parte;
        }
        for (qint64 faltam = passo.Copia; faltam > 0;) {
            const qint64 parte = std::min(faltam, BlocoSaida);
            Leitores.Novos.Le(bloco.data(), parte);
            Saida.Adiciona(bloco.data(), parte);
            faltam -= parte;
        }
        feito += passo.Soma + passo.Copia;
    }
    Leitores.Passos.ExigeFim();
    Leitores.Diferencas.ExigeFim();
    Leitores.Novos.ExigeFim();
}

// What may follow the streams: the reports archive in its skippable frame,
// then the end of the delta.
void CopiaRelatorios(QIODevice& Delta, qint64 Inicio, const DestinoDelta& Relatorios,
                     ConteudoDelta& Conteudo) {
    if (!Delta.seek(Inicio)) {
        FalhaDanificado(QStringLiteral("o delta termina antes dos relatórios"));
    }
    const QByteArray cabecalho = Delta.read(CabecalhoQuadro);
    if (cabecalho.isEmpty()) {
        return;
    }
    if (cabecalho.size() < CabecalhoQuadro ||
        qFromLittleEndian<quint32>(cabecalho.constData()) != MarcaRelatorios) {
        FalhaDanificado(QStringLiteral("o delta traz algo além do programa e dos relatórios"));
    }
    const qint64 tamanho = qFromLittleEndian<quint32>(cabecalho.constData() + 4);
    if (tamanho > MaiorRelatoriosDelta) {
        Falha(MotivoDelta::ResultadoGrande,
              QStringLiteral("os relatórios do delta passam de %1 bytes").arg(MaiorRelatoriosDelta));
    }
    Sha256Incremental resumo;
    for (qint64 faltam = tamanho; faltam > 0;) {
        const QByteArray bloco = Delta.read(std::min<qint64>(faltam, qint64(1) << 20));
        if (bloco.isEmpty()) {
            FalhaDanificado(QStringLiteral("o delta termina no meio dos relatórios"));
        }
        resumo.Adiciona(bloco.constData(), bloco.size());
        Relatorios(bloco.constData(), bloco.size());
        faltam -= bloco.size();
    }
    if (!Delta.read(1).isEmpty()) {
        FalhaDanificado(QStringLiteral("o delta traz algo depois dos relatórios"));
    }
    Conteudo.TemRelatorios = true;
    Conteudo.TamanhoRelatorios = tamanho;
    Conteudo.Sha256Relatorios = Hex(resumo.Resumo());
}

// A file of the result, created anew (never through what stood at its name)
// and removed again unless it is kept.
class ArquivoResultado {
public:
    explicit ArquivoResultado(QString Caminho) : FCaminho(std::move(Caminho)) {}
    ~ArquivoResultado() {
        if (FDescritor && !FMantido) {
            ::unlink(QFile::encodeName(FCaminho).constData());
        }
    }
    ArquivoResultado(const ArquivoResultado&) = delete;
    ArquivoResultado& operator=(const ArquivoResultado&) = delete;

    void Grava(const char* Dados, qsizetype Tamanho) {
        if (!FDescritor) {
            Abre();
        }
        while (Tamanho > 0) {
            const ssize_t gravados = ::write(FDescritor.Fd(), Dados, static_cast<size_t>(Tamanho));
            if (gravados < 0 && errno == EINTR) {
                continue;
            }
            if (gravados <= 0) {
                FalhaGravacao();
            }
            Dados += gravados;
            Tamanho -= gravados;
        }
    }
    bool Existe() const { return FDescritor.Valido(); }
    void Mantem() {
        if (FDescritor && ::fsync(FDescritor.Fd()) != 0) {
            FalhaGravacao();
        }
        FMantido = true;
    }

private:
    void Abre() {
        const QByteArray nome = QFile::encodeName(FCaminho);
        ::unlink(nome.constData());
        FDescritor = plataforma::Descritor(
            ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755));
        if (!FDescritor) {
            FalhaGravacao();
        }
    }
    [[noreturn]] void FalhaGravacao() const {
        const int erro = errno;
        Falha(erro == ENOSPC || erro == EDQUOT ? MotivoDelta::SemEspaco : MotivoDelta::Gravacao,
              QStringLiteral("não foi possível gravar %1: %2")
                  .arg(FCaminho, QString::fromLocal8Bit(strerror(erro))));
    }

    QString FCaminho;
    plataforma::Descritor FDescritor;
    bool FMantido = false;
};

void ConfereResumo(const QString& Obtido, const QString& Esperado, const QString& Qual) {
    if (Obtido.compare(Esperado, Qt::CaseInsensitive) != 0) {
        Falha(MotivoDelta::ResultadoDiferente,
              QStringLiteral("%1 refeito pelo delta tem resumo SHA-256 %2, e o publicado é %3")
                  .arg(Qual, Obtido, Esperado.toLower()));
    }
}

} // namespace

QByteArray GeraDelta(const QByteArray& Anterior, const QByteArray& Novo, const QByteArray& Relatorios) {
    ExigeTamanhoPrograma(Anterior.size(), QStringLiteral("o programa anterior"));
    ExigeTamanhoPrograma(Novo.size(), QStringLiteral("o programa novo"));
    Sha256Incremental resumo;
    resumo.Adiciona(Novo.constData(), Novo.size());
    const QByteArray sha256Novo = resumo.Resumo();
    QByteArray menor;
    for (const bool comFiltro : {true, false}) {
        QByteArray delta = Compara(Anterior, Novo, sha256Novo, comFiltro);
        if (menor.isEmpty() || delta.size() < menor.size()) {
            menor = std::move(delta);
        }
    }
    return Relatorios.isEmpty() ? menor : menor + QuadroRelatorios(Relatorios);
}

ConteudoDelta LeDelta(QByteArray Base, QIODevice& Delta, const DestinoDelta& Programa,
                      const DestinoDelta& Relatorios) {
    ExigeTamanhoPrograma(Base.size(), QStringLiteral("o programa instalado"));
    const qint64 inicio = Delta.pos();
    const CabecalhoDelta cabecalho = LeCabecalho(Delta, inicio);
    if (cabecalho.TamanhoAnterior != Base.size()) {
        FalhaDanificado(QStringLiteral("o delta foi feito para um programa de %1 bytes, e o instalado tem %2")
                            .arg(cabecalho.TamanhoAnterior)
                            .arg(Base.size()));
    }
    if (cabecalho.FiltroX86) {
        Base = Filtrado(std::move(Base));
    }
    LeitoresDelta leitores(Delta, cabecalho, inicio + cabecalho.Tamanho);
    ConteudoDelta conteudo;
    SaidaPrograma saida(cabecalho.FiltroX86, Programa, conteudo);
    Refaz(Base, leitores, cabecalho.TamanhoNovo, saida);
    const QByteArray sha256 = saida.Fecha();
    // The digest is what tells a wrong earlier program of the same size
    // from the right one.
    if (sha256 != cabecalho.Sha256Novo) {
        FalhaDanificado(QStringLiteral("o programa refeito pelo delta não confere com o dele: o programa "
                                       "instalado não é aquele de que o delta parte"));
    }
    conteudo.Sha256Programa = Hex(sha256);
    CopiaRelatorios(Delta, leitores.Novos.Fim(), Relatorios, conteudo);
    return conteudo;
}

ProgramaLido LePrograma(const QString& Arquivo) {
    QFile arquivo(Arquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        Falha(MotivoDelta::Leitura,
              QStringLiteral("não foi possível ler %1: %2").arg(Arquivo, arquivo.errorString()));
    }
    ExigeTamanhoPrograma(arquivo.size(), Arquivo);
    // One byte past the bound: a file that grew meanwhile is still refused.
    ProgramaLido programa{arquivo.read(MaiorExecutavelDelta + 1), QString()};
    ExigeTamanhoPrograma(programa.Bytes.size(), Arquivo);
    Sha256Incremental resumo;
    resumo.Adiciona(programa.Bytes.constData(), programa.Bytes.size());
    programa.Sha256 = Hex(resumo.Resumo());
    return programa;
}

bool AplicaDelta(const QString& Base, const QString& Delta, const QString& Programa,
                 const QString& Relatorios, const DeltaEsperado& Esperado) {
    // Whatever an earlier attempt left there is not this delta's result.
    QFile::remove(Programa);
    QFile::remove(Relatorios);
    ProgramaLido base = LePrograma(Base);
    if (base.Sha256.compare(Esperado.Sha256Base, Qt::CaseInsensitive) != 0) {
        Falha(MotivoDelta::BaseDiferente,
              QStringLiteral("o programa instalado (SHA-256 %1) não é aquele de que o delta parte (%2)")
                  .arg(base.Sha256, Esperado.Sha256Base.toLower()));
    }
    QFile delta(Delta);
    if (!delta.open(QIODevice::ReadOnly)) {
        Falha(MotivoDelta::Leitura,
              QStringLiteral("não foi possível ler %1: %2").arg(Delta, delta.errorString()));
    }
    ArquivoResultado programa(Programa);
    ArquivoResultado relatorios(Relatorios);
    const ConteudoDelta conteudo = LeDelta(
        std::move(base.Bytes), delta,
        [&](const char* Dados, qsizetype Tamanho) { programa.Grava(Dados, Tamanho); },
        [&](const char* Dados, qsizetype Tamanho) { relatorios.Grava(Dados, Tamanho); });
    ConfereResumo(conteudo.Sha256Programa, Esperado.Sha256Programa, QStringLiteral("o programa"));
    if (conteudo.TemRelatorios) {
        ConfereResumo(conteudo.Sha256Relatorios, Esperado.Sha256Relatorios,
                      QStringLiteral("o arquivo de relatórios"));
    }
    // An empty program still gets its file.
    if (!programa.Existe()) {
        programa.Grava(nullptr, 0);
    }
    programa.Mantem();
    if (conteudo.TemRelatorios) {
        if (!relatorios.Existe()) {
            relatorios.Grava(nullptr, 0);
        }
        relatorios.Mantem();
    }
    return conteudo.TemRelatorios;
}

} // namespace compactacao
