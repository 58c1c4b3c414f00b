/*
 * Parses renovex-servidor's command line into an OpcoesServidor. InterpretaOpcoes feeds the
 * arguments to a QCommandLineParser built by Opcoes and turns any parse failure into a Portuguese
 * message through RecusaLinha. It then reads each value, the port through Porta and the access key
 * from a file, the command line or the environment, and finally checks the combination with
 * Valida. Every refusal is raised as EOrvErro carrying the text the user sees. TextoAjuda gives
 * the usage text, with the connection and header limits filled in from OpcoesServidor.
 */
#include "OpcoesServidor.h"

#include "platform/ArquivoPrivado.h"
#include "platform/OrvExcecoes.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// The options that take a value, as "--porta 0" or "--porta=0".
const QStringList OpcoesComValor{
    "pasta", "endereco", "porta", "certificado", "chave-privada", "chave-acesso", "chave-acesso-arquivo"};
// The options that take none.
const QStringList Chaves{"help", "autorizador"};

// Giving each value option a value name makes the parser expect a value after it; the switches are
// built without one.
QList<QCommandLineOption> Opcoes() {
    QList<QCommandLineOption> opcoes;
    for (const QString& nome : OpcoesComValor) {
        opcoes << QCommandLineOption(nome, QString(), nome);
    }
    for (const QString& nome : Chaves) {
        opcoes << QCommandLineOption(nome);
    }
    return opcoes;
}

// The unknown option as the user wrote it: "--verbose" is an option this
// program does not have; "-v", in an option's place, is no option at all.
QString Desconhecida(const QStringList& argumentos, const QString& nome) {
    for (const QString& argumento : argumentos) {
        // The name without any "=value", so "--verbose=1" is matched by its name "verbose".
        const QString semValor = argumento.section(QLatin1Char('='), 0, 0);
        if (argumento.startsWith(QLatin1String("--")) && QStringView(semValor).mid(2) == nome) {
            return QStringLiteral("Opção desconhecida: %1.").arg(semValor);
        }
        // A single-dash argument that holds the unknown name is reported whole, as an unexpected
        // argument rather than an option.
        if (!argumento.startsWith(QLatin1String("--")) && argumento.startsWith(QLatin1Char('-')) &&
            argumento.contains(nome)) {
            return QStringLiteral("Argumento inesperado: %1.").arg(argumento);
        }
    }
    // When no argument matched, the name is shown in its long form.
    return QStringLiteral("Opção desconhecida: --%1.").arg(nome);
}

// The parser's own texts are English; the user reads ours. A value option
// takes the next argument whatever it is, so a value can only be missing after
// the last one.
[[noreturn]] void RecusaLinha(const QCommandLineParser& leitor, const QStringList& argumentos) {
    // Checked in this order: unknown options, a value missing at the end, a value given to a
    // switch. Only what none of these explains gets the parser's own English text.
    if (!leitor.unknownOptionNames().isEmpty()) {
        throw EOrvErro(Desconhecida(argumentos, leitor.unknownOptionNames().constFirst()));
    }
    const QString ultimo = argumentos.isEmpty() ? QString() : argumentos.constLast();
    // Example: "--pasta" as the last argument gives "Falta o valor de --pasta.".
    if (ultimo.startsWith(QLatin1String("--")) && OpcoesComValor.contains(ultimo.mid(2))) {
        throw EOrvErro(QStringLiteral("Falta o valor de %1.").arg(ultimo));
    }
    for (const QString& argumento : argumentos) {
        const QString nome = argumento.section(QLatin1Char('='), 0, 0);
        // For instance "--help=1" or "--autorizador=sim".
        if (argumento.contains(QLatin1Char('=')) && nome.startsWith(QLatin1String("--")) &&
            Chaves.contains(nome.mid(2))) {
            throw EOrvErro(QStringLiteral("A opção %1 não leva valor.").arg(nome));
        }
    }
    throw EOrvErro(leitor.errorText());
}

quint16 Porta(const QString& texto) {
    bool ok = false;
    const uint porta = texto.toUInt(&ok, 10);
    // Base 10 only. 0 passes and, per OpcoesServidor, means any free port; 65536 or more is
    // refused.
    if (!ok || porta > 65535) {
        throw EOrvErro(QStringLiteral("Porta inválida: %1.").arg(texto));
    }
    return static_cast<quint16>(porta);
}

// The key from a file of the user's own: one that others may read is refused,
// as ssh refuses such a private key. A line end after the key is not part of it.
QByteArray ChaveDoArquivo(const QString& caminho) {
    QByteArray chave = plataforma::LeArquivoPrivado(caminho, QStringLiteral("a chave de acesso"));
    // Strips every trailing line end, so "abc\r\n" becomes "abc"; a key that ends in other
    // whitespace keeps it.
    while (chave.endsWith('\n') || chave.endsWith('\r')) {
        chave.chop(1);
    }
    return chave;
}

void Valida(const OpcoesServidor& opcoes) {
    // Checks run in this order and stop at the first failure: folder given, folder exists, address
    // non-empty, certificate pair.
    if (opcoes.pasta.isEmpty()) {
        throw EOrvErro(QStringLiteral("Informe a pasta dos pacotes com --pasta."));
    }
    if (!QFileInfo(opcoes.pasta).isDir()) {
        throw EOrvErro(QStringLiteral("Pasta não encontrada: %1.").arg(opcoes.pasta));
    }
    if (opcoes.endereco.isEmpty()) {
        throw EOrvErro(QStringLiteral("Endereço inválido: vazio."));
    }
    // Either both files are given or neither, so Https() depends only on certificado.
    if (opcoes.certificado.isEmpty() != opcoes.chavePrivada.isEmpty()) {
        throw EOrvErro(QStringLiteral("--certificado e --chave-privada são informados juntos."));
    }
}

} // namespace

OpcoesServidor InterpretaOpcoes(const QStringList& argumentos) {
    QCommandLineParser leitor;
    leitor.addOptions(Opcoes());
    // The parser reads the program's name first.
    if (!leitor.parse(QStringList{QStringLiteral("renovex-servidor")} + argumentos)) {
        RecusaLinha(leitor, argumentos);
    }
    OpcoesServidor opcoes;
    // --help wins over everything else: no other option, positional argument or Valida check is
    // looked at.
    if (leitor.isSet(QStringLiteral("help"))) {
        opcoes.ajuda = true;
        return opcoes;
    }
    // A bare word is refused, since every value has to come through a named option.
    if (!leitor.positionalArguments().isEmpty()) {
        throw EOrvErro(
            QStringLiteral("Argumento inesperado: %1.").arg(leitor.positionalArguments().constFirst()));
    }
    // An option that was not given yields padrao, so --endereco falls back to the struct's
    // default.
    const auto valor = [&leitor](const char* nome, const QString& padrao = QString()) {
        return leitor.isSet(QLatin1String(nome)) ? leitor.value(QLatin1String(nome)) : padrao;
    };
    opcoes.pasta = valor("pasta");
    opcoes.endereco = valor("endereco", opcoes.endereco);
    if (leitor.isSet(QStringLiteral("porta"))) {
        // Parsed only when given, so the default port stays 8080.
        opcoes.porta = Porta(valor("porta"));
    }
    opcoes.certificado = valor("certificado");
    opcoes.chavePrivada = valor("chave-privada");
    opcoes.autorizador = leitor.isSet(QStringLiteral("autorizador"));
    // Key precedence: the file, then --chave-acesso with a warning in avisos, then the
    // environment.
    if (leitor.isSet(QStringLiteral("chave-acesso-arquivo"))) {
        opcoes.chaveAcesso = ChaveDoArquivo(valor("chave-acesso-arquivo"));
    } else if (leitor.isSet(QStringLiteral("chave-acesso"))) {
        // Stored as the UTF-8 bytes of the text as typed.
        opcoes.chaveAcesso = valor("chave-acesso").toUtf8();
        opcoes.avisos << QStringLiteral("AVISO: --chave-acesso deixa a chave visível a todos os usuários "
                                        "desta máquina (ps); prefira --chave-acesso-arquivo ou a variável "
                                        "RENOVEX_CHAVE_ACESSO.");
    }
    // The environment is also used when the file or option yields an empty key; if every source is
    // empty, the key stays empty.
    if (opcoes.chaveAcesso.isEmpty()) {
        opcoes.chaveAcesso = qgetenv("RENOVEX_CHAVE_ACESSO");
    }
    // Runs after the key is read, so an unreadable key file is reported before a missing or wrong
    // folder.
    Valida(opcoes);
    return opcoes;
}

// The two markers %1 and %2 take ConexoesPorCliente and SegundosPorCabecalho, in that order.
QString TextoAjuda() {
    return QStringLiteral(
               "Uso: renovex-servidor --pasta PASTA [--endereco 127.0.0.1] [--porta N]\n"
               "                      [--certificado ARQUIVO --chave-privada ARQUIVO] "
               "[--chave-acesso-arquivo "
               "ARQUIVO]\n"
               "Servidor de atualização do Orvanta: o catálogo de versões e os pacotes publicados em PASTA.\n"
               "\n"
               "  --pasta          pasta com os pacotes (AT-<SIGLA>.EXE, ORVZMTQ.EXE), a subpasta dlls e o\n"
               "                   arquivo versoes.ini: uma seção por sigla com Versao, DB e Data\n"
               "                   (AAAA-MM-DD hh:mm:ss) e, se houver, Sha256; Tamanho é o tamanho do\n"
               "                   pacote e Sha256, quando não informado, é calculado do pacote\n"
               "  --endereco       endereço em que escuta (padrão 127.0.0.1)\n"
               "  --porta          porta em que escuta (padrão 8080; 0 escolhe uma porta livre)\n"
               "  --certificado    certificado do servidor (PEM); com --chave-privada, serve por HTTPS\n"
               "  --chave-privada  chave privada do certificado (PEM)\n"
               "  --chave-acesso-arquivo  arquivo (modo 0600) com a chave de acesso que gera o token do "
               "dia;\n"
               "                   sem chave nenhum pacote é entregue. Sem esta opção a chave vem da "
               "variável\n"
               "                   RENOVEX_CHAVE_ACESSO. --chave-acesso TEXTO ainda é aceita, com um aviso: "
               "na\n"
               "                   linha de comando a chave fica visível a todos os usuários (ps)\n"
               "  --autorizador    atrás de um nginx que entrega os arquivos (auth_request): responde\n"
               "                   /versoes.asp e, aos endereços dos pacotes e das bibliotecas, 204 com o\n"
               "                   nome do arquivo em X-Renovex-Arquivo ou X-Renovex-Biblioteca, ou 403\n"
               "                   sem o token do dia; não entrega arquivo algum\n"
               "\n"
               "Endereços servidos: /versoes.asp, /download.asp?tipo=windows&sistema=SIGLA&app=TOKEN,\n"
               "/arquivos/win32/ARQUIVO?app=TOKEN e /win32/dlls/ARQUIVO. O token do dia anterior e o do\n"
               "dia seguinte também são aceitos. Os arquivos levam ETag e Last-Modified e atendem Range\n"
               "(uma faixa), para que uma transferência interrompida continue de onde parou. Nomes que\n"
               "começam com \".\" não são servidos. Cada endereço de cliente abre no máximo %1 conexões\n"
               "(fora do modo --autorizador, cujo único cliente é o nginx) e o cabeçalho de cada pedido\n"
               "chega inteiro em até %2 s.\n"
               "A primeira linha da saída é o endereço em que o servidor escuta; cada pedido é registrado "
               "na\n"
               "saída de erros. SIGTERM ou Ctrl+C encerram o servidor.\n"
               "Sai com 0 quando encerrado e com 1, com a mensagem de erro, quando não consegue servir.\n")
        .arg(OpcoesServidor::ConexoesPorCliente)
        .arg(OpcoesServidor::SegundosPorCabecalho);
}
