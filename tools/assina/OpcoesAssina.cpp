/*
 * Turns renovex-assina's arguments into an OpcoesAssina, or refuses the line by raising EOrvErro.
 * InterpretaOpcoes declares the options, lets InterpretaLinhaComando parse them into a
 * QCommandLineParser, copies the values into the struct and converts --hash through Hash. It then
 * runs Confere, so a returned struct has passed every check. Every refusal goes through Recusa,
 * which adds the pointer to --help. TextoAjuda is the usage text printed for --help.
 */
#include "OpcoesAssina.h"

#include "platform/OrvExcecoes.h"
#include "util/LinhaComando.h"

namespace {

// Declared noreturn so that Hash can end on a call to it without a return statement. Every message
// it raises ends with the hint to run --help.
[[noreturn]] void Recusa(const QString& motivo) {
    throw EOrvErro(motivo + QStringLiteral(" (renovex-assina --help)"));
}

// Only the exact lower-case names are accepted: "sha256" maps to sha256, while "SHA256" or "md5"
// is refused.
TOrvSignHash Hash(const QString& nome) {
    if (nome == QLatin1String("sha1"))
        return sha1;
    if (nome == QLatin1String("sha256"))
        return sha256;
    Recusa(QStringLiteral("Hash desconhecido: %1; use sha1 ou sha256.").arg(nome));
}

// The checks run in this order and stop at the first gap, so a line missing both --certificado and
// --elemento reports only the certificate. --help and --lista need none of these values.
void Confere(const OpcoesAssina& opcoes) {
    if (opcoes.ajuda || opcoes.lista)
        return;
    if (opcoes.certificado.isEmpty())
        Recusa(QStringLiteral("Falta --certificado SERIAL|CNPJ|CPF."));
    if (opcoes.elemento.isEmpty())
        Recusa(QStringLiteral("Falta --elemento NOME."));
    if (opcoes.entradas.isEmpty())
        Recusa(QStringLiteral("Nenhum documento para assinar."));
    if (opcoes.saida.isEmpty())
        Recusa(QStringLiteral("Falta --saida PASTA|ARQUIVO."));
}

} // namespace

OpcoesAssina InterpretaOpcoes(const QStringList& argumentos) {
    const QCommandLineOption ajuda(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption lista(QStringLiteral("lista"));
    const QCommandLineOption certificado(QStringLiteral("certificado"), {}, QStringLiteral("SERIAL"));
    const QCommandLineOption elemento(QStringLiteral("elemento"), {}, QStringLiteral("NOME"));
    const QCommandLineOption uri(QStringLiteral("uri"), {}, QStringLiteral("URI"));
    const QCommandLineOption id(QStringLiteral("id"), {}, QStringLiteral("ID"));
    const QCommandLineOption hash(QStringLiteral("hash"), {}, QStringLiteral("HASH"));
    const QCommandLineOption saida(QStringLiteral("saida"), {}, QStringLiteral("PASTA"));
    QCommandLineParser parser;
    const auto falha = InterpretaLinhaComando(
        parser, {ajuda, lista, certificado, elemento, uri, id, hash, saida}, argumentos, true);
    // An option given without its value, such as a trailing "--saida", is reported by name.
    // Anything else the parser refused is reported as an unknown option.
    if (falha) {
        Recusa((falha->tipo == FalhaLinhaComando::Tipo::FaltaValor
                    ? QStringLiteral("Falta o valor de %1.")
                    : QStringLiteral("Opção desconhecida: %1."))
                   .arg(falha->argumento));
    }
    OpcoesAssina opcoes;
    opcoes.ajuda = parser.isSet(ajuda);
    opcoes.lista = parser.isSet(lista);
    // An option left out reads as an empty string, which Confere then refuses. When an option is
    // given twice, QCommandLineParser returns the last value.
    opcoes.certificado = parser.value(certificado);
    opcoes.elemento = parser.value(elemento);
    opcoes.uri = parser.value(uri);
    opcoes.id = parser.value(id);
    // Without --hash the struct keeps its sha256 default. The name is checked before Confere runs,
    // so even "--help --hash md5" is refused.
    if (parser.isSet(hash)) {
        opcoes.hash = Hash(parser.value(hash));
    }
    // Every argument that is not an option is a document to sign, kept in the order given.
    opcoes.entradas = parser.positionalArguments();
    opcoes.saida = parser.value(saida);
    Confere(opcoes);
    return opcoes;
}

QString TextoAjuda() {
    return QStringLiteral(
        "Uso: renovex-assina --lista\n"
        "     renovex-assina --certificado SERIAL|CNPJ|CPF --elemento NOME [--uri '#ID'] [--id ID]\n"
        "                    [--hash sha1|sha256] ENTRADA... --saida PASTA|ARQUIVO\n"
        "\n"
        "Assina documentos XML (assinatura XML envelopada) com um certificado digital do repositório\n"
        "do usuário (~/.pki/nssdb, ou a pasta do valor PastaNSS de HKCU\\Software\\Orvanta\\Certificados).\n"
        "Cada ENTRADA traz a marca <Signature></Signature> ou <Signature/> onde a assinatura entra.\n"
        "\n"
        "  --lista          lista os certificados com chave privada: tipo, CPF/CNPJ, titular, validade, "
        "serial\n"
        "  --certificado    o serial (hexadecimal) ou o CNPJ/CPF do titular (o válido que vence por último)\n"
        "  --elemento       o elemento assinado (o nome local, ex.: infNFe)\n"
        "  --uri            a referência da assinatura, com o \"#\" (padrão: vazia, o documento inteiro)\n"
        "  --id             o Id do elemento Signature\n"
        "  --hash           sha1 ou sha256 (padrão: sha256)\n"
        "  --saida          uma pasta (recebe cada documento com o seu nome) ou, para uma só entrada, o "
        "arquivo\n"
        "\n"
        "O PIN de um token (A3) é lido da entrada padrão ou pedido no terminal sem eco; nunca da linha\n"
        "de comando. Um documento que falha não deixa arquivo de saída; os demais são assinados.\n"
        "Saída 0 quando todos foram assinados, 1 com a mensagem de erro em caso contrário.\n");
}
