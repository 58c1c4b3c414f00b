/*
 * Implements the shared helpers: command-line switch lookup, special and temporary folders, file
 * versions, starting and waiting for programs, mapping a security identifier to a local group,
 * size and text helpers, system error texts and date-time conversion. Most functions hand the work
 * to platform routines and add parsing, defaults and the Portuguese error texts. The helpers in
 * the anonymous namespaces serve only the functions that follow them.
 */
#include "util/OrvUtils.h"

#include "platform/ApagaArvore.h"
#include "platform/Contas.h"
#include "platform/LacoEventos.h"
#include "platform/LocaleBr.h"
#include "platform/OrvExcecoes.h"
#include "platform/Pastas.h"
#include "platform/PeImage.h"
#include "platform/Processo.h"
#include "platform/UsoDeArquivo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <array>
#include <cerrno>
#include <cmath>
#include <map>

namespace {

// Upper-case hexadecimal digits, filled with zeros to the width.
QString Hexadecimal(quint32 valor, int largura) {
    // Example: 255 with width 4 gives "00FF"; rightJustified only pads, so a value wider than the
    // width is not cut.
    return QString::number(valor, 16).rightJustified(largura, QLatin1Char('0')).toUpper();
}

// Codes from 256 up are never in the set; the check keeps them away from std::bitset::test, which
// throws std::out_of_range past position 255.
bool NoConjunto(const TConjuntoCaracteres& conjunto, char16_t c) {
    return c < 256 && conjunto.test(c);
}

// Text without the first character, or nothing when the switch character
// is required and missing.
std::optional<QString> TiraCaractereDeOpcao(const QString& argumento, const TConjuntoCaracteres& SwitchChars,
                                            bool SwitchRequired) {
    if (!argumento.isEmpty() && NoConjunto(SwitchChars, argumento.front().unicode()))
        return argumento.mid(1);
    if (SwitchRequired)
        return std::nullopt;
    return argumento;
}

// Cuts the text just before its last separator.
QString CortaNoSeparador(const QString& texto, const TConjuntoCaracteres& Separators) {
    // Scans from the end, so "a:b:c" with ":" becomes "a:b"; text without a separator comes back
    // whole.
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        if (NoConjunto(Separators, texto.at(i).unicode()))
            return texto.left(i);
    }
    return texto;
}

// Identifier authority and sub-authorities of a security identifier in its
// text form "S-1-I-S1-S2-..."; the binary form holds at most 15
// sub-authorities (68 bytes).
struct IdentificadorSeguranca {
    quint64 autoridade = 0;
    std::vector<quint32> subautoridades;

    QString Texto() const {
        QString texto = QStringLiteral("S-1-%1").arg(autoridade);
        for (const quint32 sub : subautoridades)
            texto += QLatin1Char('-') + QString::number(sub);
        return texto;
    }
};

// Used beside the numeric conversions so that only plain digits pass, whatever other forms those
// conversions accept; an empty part fails.
bool SoDigitos(const QString& texto, int base) {
    if (texto.isEmpty())
        return false;
    for (const QChar c : texto) {
        const bool digito = base == 16 ? QStringLiteral("0123456789abcdefABCDEF").contains(c)
                                       : c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digito)
            return false;
    }
    return true;
}

std::optional<IdentificadorSeguranca> InterpretaSid(const QString& texto) {
    constexpr qsizetype MaximoSubautoridades = 15;
    constexpr quint64 MaximaAutoridade = (quint64{1} << 48) - 1;
    // Example: "S-1-5-32-545" splits into five parts, authority 5 and sub-authorities 32 and 545;
    // three parts give no sub-authorities, and more than 18 parts are refused.
    const QStringList partes = texto.split(QLatin1Char('-'));
    if (partes.size() < 3 || partes.size() - 3 > MaximoSubautoridades ||
        partes[0].compare(QLatin1String("S"), Qt::CaseInsensitive) != 0 || partes[1] != QLatin1String("1"))
        return std::nullopt;
    IdentificadorSeguranca sid;
    bool ok = false;
    const QString& autoridade = partes[2];
    // The hexadecimal authority needs exactly 12 digits after "0x", the full 48 bits; the decimal
    // form is held to the same 48-bit bound.
    if (autoridade.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString hexa = autoridade.mid(2);
        ok = hexa.size() == 12 && SoDigitos(hexa, 16);
        sid.autoridade = hexa.toULongLong(nullptr, 16);
    } else {
        sid.autoridade = autoridade.toULongLong(&ok);
        ok = ok && SoDigitos(autoridade, 10) && sid.autoridade <= MaximaAutoridade;
    }
    if (!ok)
        return std::nullopt;
    for (qsizetype i = 3; i < partes.size(); ++i) {
        const quint32 sub = partes[i].toUInt(&ok);
        if (!ok || !SoDigitos(partes[i], 10))
            return std::nullopt;
        sid.subautoridades.push_back(sub);
    }
    return sid;
}

// The well-known identifiers that have a counterpart among the local groups.
QString GrupoDoSid(const QString& sid) {
    // Only these four identifiers have a group; any other answers an empty text, which NomeDaConta
    // refuses.
    static const std::map<QString, QString> grupos = {
        {QStringLiteral("S-1-5-32-545"), QStringLiteral("users")},   // Users
        {QStringLiteral("S-1-5-32-544"), QStringLiteral("sudo")},    // Administrators
        {QStringLiteral("S-1-5-32-546"), QStringLiteral("nogroup")}, // Guests
        {QStringLiteral("S-1-5-18"), QStringLiteral("root")},        // Local System
    };
    const auto achado = grupos.find(sid);
    return achado != grupos.end() ? achado->second : QString();
}

} // namespace

// Characters from 256 up are dropped without notice, so they can never match later.
TConjuntoCaracteres Conjunto(const QString& caracteres) {
    TConjuntoCaracteres conjunto;
    for (const QChar c : caracteres) {
        if (c.unicode() < 256)
            conjunto.set(c.unicode());
    }
    return conjunto;
}

int ParametroLinha(const QStringList& Argumentos, const QString& Switch,
                   const TConjuntoCaracteres& SwitchChars, const TConjuntoCaracteres& Separators,
                   bool SwitchRequired) {
    // Example: argument "/Log:x", Switch "log", SwitchChars "/" and Separators ":": the "/" is
    // stripped, the text is cut to "Log", it matches ignoring case and the result is 1. With
    // SwitchRequired, a bare "log" is skipped.
    for (qsizetype i = 0; i < Argumentos.size(); ++i) {
        std::optional<QString> texto = Argumentos[i];
        // An empty SwitchChars leaves every argument untouched, so SwitchRequired then has no
        // effect.
        if (SwitchChars.any())
            texto = TiraCaractereDeOpcao(*texto, SwitchChars, SwitchRequired);
        if (!texto)
            continue;
        if (Separators.any())
            texto = CortaNoSeparador(*texto, Separators);
        if (QString::compare(*texto, Switch, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i + 1);
    }
    return -1;
}

int ParametroLinha(const QString& Switch, const TConjuntoCaracteres& SwitchChars,
                   const TConjuntoCaracteres& Separators, bool SwitchRequired) {
    return ParametroLinha(QCoreApplication::arguments().mid(1), Switch, SwitchChars, Separators,
                          SwitchRequired);
}

QString GetPastaSistema(int Numero) {
    QString pasta = plataforma::PastaEspecial(Numero);
    if (!pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    return pasta;
}

int VersaoWindows() {
    return 14;
}

namespace {

// Our own programs are ELF files that carry their version in a note. Told
// apart by their first bytes, they are not offered to the PE reader, whose
// refusal would be the only exception of the wizard's start (it shows its
// own version on the first page), and a process's first throw costs the
// unwinder's set-up.
bool EhElf(const QString& FileName) {
    static constexpr char Magia[] = {0x7f, 'E', 'L', 'F'};
    QFile arquivo(FileName);
    // A file that cannot be opened or holds fewer than four bytes is not taken as ELF and goes to
    // the PE reader.
    return arquivo.open(QIODevice::ReadOnly) && arquivo.read(sizeof Magia) == QByteArray(Magia, sizeof Magia);
}

} // namespace

QString VersaoArquivo(const QString& FileName) {
    std::optional<plataforma::VersaoArquivoPe> versao;
    // Only the PE reader's EOrvErro is caught; the ELF reader runs outside the try block.
    if (EhElf(FileName)) {
        versao = plataforma::VersaoNotaPacoteElf(FileName);
    } else {
        try {
            versao = plataforma::PeImage::Abre(FileName).VersaoArquivo();
        } catch (const EOrvErro&) {
            // Neither a readable PE module nor an ELF file: no version.
        }
    }
    // Either reader giving no version ends in this one error, which names the file without its
    // folder.
    if (!versao)
        throw EOrvErro(QStringLiteral("Erro ao buscar informações de versão do arquivo ") +
                       QFileInfo(FileName).fileName() + QStringLiteral("!"));
    return versao->Texto();
}

QString GetTempFile(const QString& Prefix, const QString& Extension) {
    const QString pasta = plataforma::PastaTemporariaPrivada() + QLatin1Char('/');
    // The loop has no bound and ends only on a free name; Prefix "setup" and Extension ".exe" give
    // a name like "set0A3F.exe".
    for (;;) {
        // Like the system's temporary names: up to three characters of the
        // prefix and four hexadecimal digits.
        const QString base =
            pasta + Prefix.left(3) + Hexadecimal(QRandomGenerator::global()->bounded(0x10000), 4);
        const QString temporario = base + QStringLiteral(".tmp");
        // A .tmp file that cannot be created is taken as a name in use, and another random name is
        // drawn.
        if (!plataforma::CriaArquivoNovo(temporario))
            continue;
        QFile::remove(temporario);
        const QString candidato = base + Extension;
        // The symbolic link test also refuses a dangling link, which QFileInfo::exists reports as
        // missing.
        if (!QFileInfo::exists(candidato) && !QFileInfo(candidato).isSymLink())
            return candidato;
    }
}

bool ArquivoEmUso(const QString& FileName) {
    return plataforma::ArquivoOcupado(FileName);
}

void Espera(quint32 Milliseconds) {
    plataforma::LacoComPrazo(std::chrono::milliseconds(Milliseconds)).Executa();
}

bool ExecutaEspera(const QString& Program, const QString& Parameters, int ShowMode, quint32 Milliseconds,
                   quint32& ExitCode) {
    int sinal = 0;
    return ExecutaEspera(Program, Parameters, ShowMode, Milliseconds, ExitCode, sinal);
}

bool ExecutaEspera(const QString& Program, const QString& Parameters, int /*ShowMode*/, quint32 Milliseconds,
                   quint32& ExitCode, int& Signal) {
    // Outputs are reset first, so a failed start leaves ExitCode and Signal at 0.
    ExitCode = 0;
    Signal = 0;
    std::optional<plataforma::Processo> processo =
        plataforma::Processo::Inicia(Program.trimmed(), plataforma::DivideLinhaDeComando(Parameters));
    if (!processo)
        return false;
    // With 0 the call answers true right after the start, without waiting, and ExitCode stays 0.
    if (Milliseconds == 0)
        return true;
    const auto limite =
        Milliseconds == INFINITE ? std::nullopt : std::optional(std::chrono::milliseconds(Milliseconds));
    if (!processo->AguardaFim(limite)) {
        // A program still running at the limit is ended; ExitCode becomes 1 and Signal stays 0.
        processo->Encerra();
        ExitCode = 1;
        return false;
    }
    ExitCode = static_cast<quint32>(processo->CodigoSaida());
    Signal = processo->Sinal();
    return true;
}

void ApagaPasta(const QString& Folder) {
    plataforma::ApagaArvore(Folder);
}

QString NomeDaConta(const QString& Sid) {
    const std::optional<IdentificadorSeguranca> sid = InterpretaSid(Sid);
    if (!sid)
        throw EOrvErro(QStringLiteral("Identificador de segurança inválido: %1").arg(Sid));
    // Rebuilding the text lets "s-1-0x000000000005-32-545" find the same group as "S-1-5-32-545";
    // the group must also exist on this system.
    const QString grupo = GrupoDoSid(sid->Texto());
    if (grupo.isEmpty() || !plataforma::IdDoGrupo(grupo))
        throw EOrvErro(
            QStringLiteral("Nenhuma conta local corresponde ao identificador de segurança %1.").arg(Sid));
    return grupo;
}

bool ConcedeAcessoTotal(const QString& Path, const QString& Sid) {
    // NomeDaConta raises EOrvErro for an identifier it cannot map, so those cases raise instead of
    // answering false.
    const std::optional<unsigned> grupo = plataforma::IdDoGrupo(NomeDaConta(Sid));
    return grupo && plataforma::ConcedeAcessoTotalAoGrupo(Path, *grupo);
}

QString UnidadeTamanho(double& Value) {
    static const std::array<QString, 4> unidades = {QStringLiteral("b"), QStringLiteral("kb"),
                                                    QStringLiteral("mb"), QStringLiteral("gb")};
    std::size_t unidade = 0;
    // Divides only while above 1024 and a larger unit remains: 1536 gives 1.5 and "kb", exactly
    // 1024 stays "b", and 5 * 1024^4 stops at 5120 "gb".
    while (Value > 1024 && unidade + 1 < unidades.size()) {
        Value /= 1024;
        ++unidade;
    }
    return unidades[unidade];
}

int UltimaPosicao(const QString& Text, QChar Ch) {
    const qsizetype posicao = Text.lastIndexOf(Ch);
    // Example: "a/b/c" with '/' finds index 3 and answers 4.
    return posicao < 0 ? -1 : static_cast<int>(posicao + 1);
}

QString RemoveCaracteres(const QString& Text, const TConjuntoCaracteres& Set) {
    QString resultado;
    resultado.reserve(Text.size());
    for (const QChar c : Text) {
        if (!NoConjunto(Set, c.unicode()))
            resultado.append(c);
    }
    return resultado;
}

QByteArray RemoveCaracteres(const QByteArray& Text, const TConjuntoCaracteres& Set) {
    QByteArray resultado;
    resultado.reserve(Text.size());
    for (const char c : Text) {
        // The cast maps bytes 0x80..0xFF to positions 128..255 instead of negative values.
        if (!Set.test(static_cast<unsigned char>(c)))
            resultado.append(c);
    }
    return resultado;
}

QString ErroSistema() {
    // errno is read at the call, so this must come before any other call that may change it.
    return plataforma::MensagemDoErro(errno);
}

QString ErroSistemaCodigo() {
    return ErroSistemaCodigo(static_cast<quint32>(errno));
}

QString ErroSistemaCodigo(quint32 Code) {
    // Example: code 2 gives the system's message followed by " ($00000002)".
    return QStringLiteral("%1 ($%2)")
        .arg(plataforma::MensagemDoErro(static_cast<int>(Code)), Hexadecimal(Code, 8));
}

namespace {
constexpr qint64 MsPorDia = 86'400'000;
QDate DiaZero() {
    return QDate(1899, 12, 30);
}
} // namespace

TDateTime ParaTDateTime(const QDateTime& DataHora) {
    const QDateTime local = DataHora.toLocalTime();
    // Example: 1900-01-01 12:00 local time is 2 days from the base plus 43200000/86400000, giving
    // 2.5.
    return static_cast<double>(DiaZero().daysTo(local.date())) +
           static_cast<double>(local.time().msecsSinceStartOfDay()) / MsPorDia;
}

QDateTime DeTDateTime(TDateTime Valor) {
    // floor keeps the fraction in 0..1 also for negative values: -0.25 gives day -1 (1899-12-29)
    // at 18:00.
    const double dias = std::floor(Valor);
    // A fraction very close to 1 could round to 86400000 ms, past the last valid time of day; it
    // is held at 23:59:59.999 instead.
    const qint64 ms = std::min<qint64>(std::llround((Valor - dias) * MsPorDia), MsPorDia - 1);
    return QDateTime(DiaZero().addDays(static_cast<qint64>(dias)),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}
