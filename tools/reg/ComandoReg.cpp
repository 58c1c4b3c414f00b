/*
 * Turns a renovex-reg command line into a ComandoReg, and converts registry values to and from the
 * text that /d takes and that query shows. InterpretaComando looks up the first argument in the
 * operation table, then walks the rest. A switch that the operation accepts fills a field, a known
 * switch that it does not accept is an error, and anything else is collected as a positional
 * argument whose count must match the operation. ValorDoTexto parses /d for the type given by /t,
 * while NomeDoTipo and TextoDoValor print values. Both directions share kNomesDosTipos and the
 * literal "\0" separator for multi-string data.
 */
#include "ComandoReg.h"

#include "platform/OrvExcecoes.h"

#include <array>
#include <utility>

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::TipoValor;
using plataforma::ValorRegistro;

namespace {

// Each type paired with its reg.exe name, read in both directions. REG_NONE is here only so
// NomeDoTipo can print it: TipoPeloNome skips it, so "/t REG_NONE" is rejected.
constexpr std::array kNomesDosTipos{
    std::pair{TipoValor::None, "REG_NONE"},          std::pair{TipoValor::Sz, "REG_SZ"},
    std::pair{TipoValor::ExpandSz, "REG_EXPAND_SZ"}, std::pair{TipoValor::Binary, "REG_BINARY"},
    std::pair{TipoValor::Dword, "REG_DWORD"},        std::pair{TipoValor::MultiSz, "REG_MULTI_SZ"},
    std::pair{TipoValor::Qword, "REG_QWORD"},
};

// Every switch any operation knows. This lets the parser tell a switch misplaced on the wrong
// operation (an error) from a positional argument that merely starts with "/".
const QStringList kTodasAsOpcoes{"/v", "/ve", "/va", "/s", "/t", "/d", "/f", "/y"};

struct Operacao {
    const char* nome;
    OperacaoReg operacao;
    // The exact number required: query needs one key, export needs a key and a file.
    int posicionais;    // KEY, FILE ...
    QStringList opcoes; // switches it accepts
};

// Built once on first use. Every call returns the same array, so the begin and end iterators taken
// from separate calls in InterpretaComando compare correctly.
const std::array<Operacao, 5>& Operacoes() {
    static const std::array<Operacao, 5> operacoes{{
        {"query", OperacaoReg::Query, 1, {"/v", "/ve", "/s"}},
        {"add", OperacaoReg::Add, 1, {"/v", "/ve", "/t", "/d", "/f"}},
        {"delete", OperacaoReg::Delete, 1, {"/v", "/ve", "/va", "/f"}},
        {"export", OperacaoReg::Export, 2, {"/y"}},
        {"import", OperacaoReg::Import, 1, {}},
    }};
    return operacoes;
}

bool PedeAjuda(const QString& argumento) {
    return argumento == QLatin1String("--help") || argumento == QLatin1String("-h") ||
           argumento == QLatin1String("/?");
}

// Matches without regard to case, so "reg_dword" gives Dword. Any name not in the table raises
// EOrvErro.
TipoValor TipoPeloNome(const QString& nome) {
    for (const auto& [tipo, texto] : kNomesDosTipos) {
        if (tipo != TipoValor::None && nome.compare(QLatin1String(texto), Qt::CaseInsensitive) == 0) {
            return tipo;
        }
    }
    throw EOrvErro(QStringLiteral("Tipo de valor desconhecido: %1.").arg(nome));
}

// "HKCU\Software\X" -> the root and the path below it.
void InterpretaChave(const QString& texto, ComandoReg& comando) {
    // With no backslash, separador is -1, and left(-1) returns the whole text. So "HKCU" alone
    // gives the root with an empty path, while "HKCU\Software\X" gives "Software\X".
    const qsizetype separador = texto.indexOf(QLatin1Char('\\'));
    const auto raiz = RegistryStore::RaizPeloNome(texto.left(separador));
    if (!raiz) {
        throw EOrvErro(
            QStringLiteral(
                "Chave inválida: %1. A chave começa por HKCU, HKLM, HKEY_CURRENT_USER ou HKEY_LOCAL_MACHINE.")
                .arg(texto));
    }
    comando.raiz = *raiz;
    comando.chave = separador < 0 ? QString() : texto.mid(separador + 1);
}

// Empty data counts as 0. "0x1F" is read as hex and gives 31; "31" is read as decimal. A value
// over T's maximum is refused, so "4294967296" fails for REG_DWORD but passes for REG_QWORD. A
// leading '+' and any space are refused here, whatever the conversion would make of them. "0x"
// alone leaves nothing to convert, so it fails.
template <typename T> T Numero(const QString& dados, const char* tipo) {
    bool ok = dados.isEmpty();
    const bool hexa = dados.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const quint64 valor = ok ? 0 : (hexa ? dados.mid(2).toULongLong(&ok, 16) : dados.toULongLong(&ok, 10));
    if (!ok || valor > std::numeric_limits<T>::max() || dados.startsWith(QLatin1Char('+')) ||
        dados.contains(QLatin1Char(' '))) {
        throw EOrvErro(QStringLiteral("Dado inválido para %1: %2.").arg(QLatin1String(tipo), dados));
    }
    return static_cast<T>(valor);
}

// Takes only hex digits, in an even number. "0A1b" gives the two bytes 0x0A and 0x1B, "ABC" is
// refused, and empty data passes as an empty array.
QByteArray Bytes(const QString& dados) {
    const bool hexadecimal = std::all_of(dados.begin(), dados.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
    if (!hexadecimal || dados.size() % 2 != 0) {
        throw EOrvErro(QStringLiteral("Dado inválido para REG_BINARY: %1.").arg(dados));
    }
    return QByteArray::fromHex(dados.toLatin1());
}

} // namespace

// When the first argument asks for help, the default ComandoReg is returned, whose operation is
// Ajuda. The operation name itself matches without regard to case.
ComandoReg InterpretaComando(const QStringList& argumentos) {
    ComandoReg comando;
    if (argumentos.isEmpty()) {
        throw EOrvErro(QStringLiteral("Falta a operação. Use renovex-reg --help para ver as opções."));
    }
    if (PedeAjuda(argumentos.front())) {
        return comando;
    }
    const auto operacao = std::find_if(Operacoes().begin(), Operacoes().end(), [&](const Operacao& o) {
        return argumentos.front().compare(QLatin1String(o.nome), Qt::CaseInsensitive) == 0;
    });
    if (operacao == Operacoes().end()) {
        throw EOrvErro(QStringLiteral("Operação desconhecida: %1. Use renovex-reg --help para ver as opções.")
                           .arg(argumentos.front()));
    }
    comando.operacao = operacao->operacao;

    QStringList posicionais;
    QStringList usadas;
    // Moves i onto the switch's data, so the loop does not read that data again as a switch or
    // positional argument; "/v /s" names a value "/s". A switch in last place has no data and
    // raises EOrvErro.
    const auto proximo = [&](qsizetype& i) {
        if (i + 1 >= argumentos.size()) {
            throw EOrvErro(QStringLiteral("Falta o dado da opção %1.").arg(argumentos[i]));
        }
        return argumentos[++i];
    };
    for (qsizetype i = 1; i < argumentos.size(); ++i) {
        // Lowercased only for matching switches; positional arguments are kept as typed, from
        // argumentos[i].
        const QString opcao = argumentos[i].toLower();
        // Help anywhere after the operation drops everything parsed so far.
        if (PedeAjuda(opcao)) {
            return ComandoReg{};
        }
        // For "export HKCU\X /tmp/x.reg", the file is in neither list and becomes a positional
        // argument. For "import /s", /s is a known switch that import does not take, so it is an
        // error.
        if (!operacao->opcoes.contains(opcao)) {
            // Anything but a known switch is an argument: /tmp/x.reg is a file.
            if (kTodasAsOpcoes.contains(opcao)) {
                throw EOrvErro(QStringLiteral("Opção inválida para %1: %2.")
                                   .arg(QLatin1String(operacao->nome), argumentos[i]));
            }
            posicionais << argumentos[i];
            continue;
        }
        if (usadas.contains(opcao)) {
            throw EOrvErro(QStringLiteral("Opção repetida: %1.").arg(argumentos[i]));
        }
        usadas << opcao;
        if (opcao == QLatin1String("/v")) {
            comando.valor = proximo(i);
        } else if (opcao == QLatin1String("/ve")) {
            comando.valor = QString();
        } else if (opcao == QLatin1String("/va")) {
            comando.todosValores = true;
        } else if (opcao == QLatin1String("/s")) {
            comando.subchaves = true;
        } else if (opcao == QLatin1String("/t")) {
            comando.tipo = TipoPeloNome(proximo(i));
        } else if (opcao == QLatin1String("/d")) {
            comando.dados = proximo(i);
        } else {
            // Only /f and /y can reach here, since they are the only accepted switches left.
            comando.semPerguntar = true; // /f, /y
        }
    }
    // /v, /ve and /va are alternatives. Repeats were already refused, so each count is 0 or 1.
    const int valores = usadas.count(QStringLiteral("/v")) + usadas.count(QStringLiteral("/ve")) +
                        usadas.count(QStringLiteral("/va"));
    if (valores > 1) {
        throw EOrvErro(QStringLiteral("Use apenas uma das opções /v, /ve e /va."));
    }
    if (posicionais.size() != operacao->posicionais) {
        throw EOrvErro(
            QStringLiteral(
                "Número de argumentos inválido para %1. Use renovex-reg --help para ver as opções.")
                .arg(QLatin1String(operacao->nome)));
    }
    // Import's one positional argument is its file. Every other operation takes the key first, and
    // export takes its file second; for one-argument operations value(1) gives an empty string.
    if (comando.operacao == OperacaoReg::Import) {
        comando.arquivo = posicionais.front();
    } else {
        InterpretaChave(posicionais.front(), comando);
        comando.arquivo = posicionais.value(1);
    }
    return comando;
}

// An empty string gives an empty list rather than a list holding one empty text. The two
// characters backslash and zero split "a\0b" into "a" and "b". REG_SZ, REG_EXPAND_SZ and any other
// type keep the text as given, under their own type.
ValorRegistro ValorDoTexto(TipoValor tipo, const QString& dados) {
    switch (tipo) {
    case TipoValor::Dword:
        return ValorRegistro::Dword(Numero<quint32>(dados, "REG_DWORD"));
    case TipoValor::Qword:
        return ValorRegistro::Qword(Numero<quint64>(dados, "REG_QWORD"));
    case TipoValor::Binary:
        return ValorRegistro::Binario(Bytes(dados));
    case TipoValor::MultiSz:
        return ValorRegistro::MultiTexto(dados.isEmpty() ? QStringList()
                                                         : dados.split(QStringLiteral("\\0")));
    default:
        return ValorRegistro::Texto(dados, tipo);
    }
}

QString NomeDoTipo(TipoValor tipo) {
    for (const auto& [conhecido, texto] : kNomesDosTipos) {
        if (conhecido == tipo) {
            return QLatin1String(texto);
        }
    }
    // A type outside the table is shown by its number in lowercase hex; type 11 would print
    // "REG_0xb".
    return QStringLiteral("REG_0x%1").arg(static_cast<quint32>(tipo), 0, 16);
}

// Tries each typed view in turn, and the first that applies wins. Numbers print as lowercase 0x
// hex (DWORD 255 gives "0xff"), which Numero reads back. Multi-strings are joined with "\0", as
// ValorDoTexto splits them. Anything else prints as the uppercase hex of its raw bytes, which
// Bytes accepts.
QString TextoDoValor(const ValorRegistro& valor) {
    if (const auto texto = valor.ComoTexto()) {
        return *texto;
    }
    if (const auto dword = valor.ComoDword()) {
        return QStringLiteral("0x%1").arg(*dword, 0, 16);
    }
    if (const auto qword = valor.ComoQword()) {
        return QStringLiteral("0x%1").arg(*qword, 0, 16);
    }
    if (const auto textos = valor.ComoMultiTexto()) {
        return textos->join(QStringLiteral("\\0"));
    }
    return QString::fromLatin1(valor.dados.toHex().toUpper());
}

QString TextoAjuda() {
    return QStringLiteral(
        "Uso: renovex-reg OPERAÇÃO ...\n"
        "Lê e grava o registro do Orvanta (um arquivo .reg por raiz).\n"
        "\n"
        "  renovex-reg query CHAVE [/v NOME | /ve] [/s]\n"
        "  renovex-reg add CHAVE [/v NOME | /ve] [/t TIPO] [/d DADO] [/f]\n"
        "  renovex-reg delete CHAVE [/v NOME | /ve | /va] [/f]\n"
        "  renovex-reg export CHAVE ARQUIVO [/y]\n"
        "  renovex-reg import ARQUIVO\n"
        "\n"
        "  CHAVE   raiz\\subchave; raiz: HKCU, HKLM, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE\n"
        "  /v      nome do valor;  /ve  o valor padrão (sem nome);  /va  todos os valores da chave\n"
        "  /s      inclui as subchaves\n"
        "  /t      REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD, REG_BINARY ou REG_MULTI_SZ (padrão REG_SZ)\n"
        "  /d      o dado: números em decimal ou 0x hexadecimal, REG_BINARY em dígitos hexadecimais,\n"
        "          REG_MULTI_SZ com \\0 entre os textos\n"
        "  /f, /y  substitui ou apaga sem perguntar\n"
        "\n"
        "HKCU fica em $XDG_CONFIG_HOME/orvanta/HKCU.reg e HKLM em /etc/orvanta/HKLM.reg;\n"
        "ORVANTA_REGISTRY_DIR muda a pasta dos dois.\n"
        "Sai com 0 quando a operação dá certo e com 1, com a mensagem de erro, quando não.\n");
}
