/*
 * Parses renovex-pacote's arguments into an OpcoesPacote and enforces its three modes: building a
 * package, making a key pair (--gera-chave) and signing a package already written (--assina).
 * InterpretaOpcoes reads every option, converts --db and, unless --help is set, runs Valida.
 * Valida first calls ValidaComando, which refuses mixtures of the modes. It then checks what a
 * build needs: the mandatory options, a known system abbreviation and a version of four parts that
 * each fit in 16 bits. TextoAjuda fills the usage text with the registry names that hold the
 * packages' password.
 */
#include "OpcoesPacote.h"

#include "platform/OrvExcecoes.h"
#include "sistemas/OrvTypes.h"
#include "util/ConfiguracaoRenovex.h"
#include "util/LinhaComando.h"

#include <QRegularExpression>

namespace {

// Making a key and signing a published package are commands of their own:
// nothing of a package's build may come with them.
void ValidaComando(const OpcoesPacote& opcoes) {
    // Any of these options marks a build. --versao, --db and --chave-privada are not in this list.
    const bool construcao = !opcoes.sigla.isEmpty() || !opcoes.executavel.isEmpty() ||
                            !opcoes.relatorios.isEmpty() || !opcoes.saida.isEmpty() ||
                            !opcoes.anteriores.isEmpty();
    // --gera-chave must stand alone, so "--gera-chave K --sigla KTR", or --gera-chave with
    // --chave-privada, is refused.
    if (!opcoes.geraChave.isEmpty() &&
        (construcao || !opcoes.assina.isEmpty() || !opcoes.chavePrivada.isEmpty())) {
        throw EOrvErro(QStringLiteral("--gera-chave não se combina com outras opções (--help)"));
    }
    // --assina allows only --chave-privada beside it, and the next check makes that key required.
    if (!opcoes.assina.isEmpty() && construcao) {
        throw EOrvErro(QStringLiteral("--assina só se combina com --chave-privada (--help)"));
    }
    if (!opcoes.assina.isEmpty() && opcoes.chavePrivada.isEmpty()) {
        throw EOrvErro(QStringLiteral("--assina precisa de --chave-privada (--help)"));
    }
}

void Valida(const OpcoesPacote& opcoes) {
    ValidaComando(opcoes);
    // The two commands need none of the build options, so their checks end here.
    if (!opcoes.geraChave.isEmpty() || !opcoes.assina.isEmpty()) {
        return;
    }
    if (opcoes.sigla.isEmpty() || opcoes.executavel.isEmpty() || opcoes.saida.isEmpty()) {
        throw EOrvErro(QStringLiteral("--sigla, --executavel e --saida são obrigatórios (--help)"));
    }
    // A negative answer from NumeroSistema marks an abbreviation that no system has.
    if (NumeroSistema(opcoes.sigla) < 0) {
        throw EOrvErro(QStringLiteral("Sigla desconhecida: %1").arg(opcoes.sigla));
    }
    // The pattern is four dot-separated groups of one to five digits. It alone lets "1.2.3.99999"
    // through, so each part is also checked against 0xFFFF, since each part becomes a quint16 of
    // the package's version.
    static const QRegularExpression Versao(QStringLiteral("^\\d{1,5}(\\.\\d{1,5}){3}$"));
    const bool partesValidas = [&] {
        for (const QString& parte : opcoes.versao.split(QLatin1Char('.'))) {
            // A part that is not a number reads as 0 here and is left for the pattern to refuse.
            if (parte.toUInt() > 0xFFFF) {
                return false;
            }
        }
        return true;
    }();
    if (!Versao.match(opcoes.versao).hasMatch() || !partesValidas) {
        throw EOrvErro(QStringLiteral("Versão inválida (A.B.C.D): %1").arg(opcoes.versao));
    }
}

} // namespace

OpcoesPacote InterpretaOpcoes(const QStringList& argumentos) {
    const QCommandLineOption ajuda(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption sigla(QStringLiteral("sigla"), {}, QStringLiteral("SIGLA"));
    const QCommandLineOption executavel(QStringLiteral("executavel"), {}, QStringLiteral("ARQUIVO"));
    const QCommandLineOption relatorios(QStringLiteral("relatorios"), {}, QStringLiteral("PASTA"));
    const QCommandLineOption versao(QStringLiteral("versao"), {}, QStringLiteral("A.B.C.D"));
    const QCommandLineOption db(QStringLiteral("db"), {}, QStringLiteral("N"));
    const QCommandLineOption saida(QStringLiteral("saida"), {}, QStringLiteral("PASTA"));
    const QCommandLineOption chavePrivada(QStringLiteral("chave-privada"), {}, QStringLiteral("CHAVE"));
    const QCommandLineOption geraChave(QStringLiteral("gera-chave"), {}, QStringLiteral("PASTA"));
    const QCommandLineOption assina(QStringLiteral("assina"), {}, QStringLiteral("PACOTE"));
    const QCommandLineOption anterior(QStringLiteral("anterior"), {}, QStringLiteral("PACOTE"));
    QCommandLineParser parser;
    const auto falha = InterpretaLinhaComando(
        parser,
        {ajuda, sigla, executavel, relatorios, versao, db, saida, chavePrivada, geraChave, assina, anterior},
        argumentos, false);
    if (falha) {
        // A refusal names the option; only the unknown-option message points to --help.
        throw EOrvErro(falha->tipo == FalhaLinhaComando::Tipo::FaltaValor
                           ? QStringLiteral("Falta o valor de %1").arg(falha->argumento)
                           : QStringLiteral("Opção desconhecida: %1 (--help)").arg(falha->argumento));
    }
    OpcoesPacote opcoes;
    opcoes.ajuda = parser.isSet(ajuda);
    opcoes.sigla = parser.value(sigla);
    opcoes.executavel = parser.value(executavel);
    opcoes.relatorios = parser.value(relatorios);
    // Without --versao, the version stays as the struct initialises it and is still validated by
    // Valida.
    if (parser.isSet(versao)) {
        opcoes.versao = parser.value(versao);
    }
    if (parser.isSet(db)) {
        bool ok = false;
        // toInt fails on "12a" or an empty value, and a parsed negative number such as "-1" is
        // refused as well.
        opcoes.db = parser.value(db).toInt(&ok);
        if (!ok || opcoes.db < 0) {
            throw EOrvErro(QStringLiteral("--db espera um número: %1").arg(parser.value(db)));
        }
    }
    opcoes.saida = parser.value(saida);
    opcoes.chavePrivada = parser.value(chavePrivada);
    opcoes.geraChave = parser.value(geraChave);
    opcoes.assina = parser.value(assina);
    // --anterior may be repeated; values() keeps every occurrence, in order.
    opcoes.anteriores = parser.values(anterior);
    // With --help nothing is validated, so "--help --sigla XYZ" still shows the help.
    if (!opcoes.ajuda) {
        Valida(opcoes);
    }
    return opcoes;
}

QString TextoAjuda() {
    // %1 and %2 are replaced by the registry value name of the packages' password and by the
    // configuration key path.
    return QStringLiteral(
               "Uso: renovex-pacote --sigla SIGLA --executavel ARQUIVO [--relatorios PASTA|SIGLA.ZIP]\n"
               "                    [--versao A.B.C.D] [--db N] [--chave-privada CHAVE.pem]\n"
               "                    [--anterior PACOTE-ANTERIOR]... --saida PASTA\n"
               "       renovex-pacote --gera-chave PASTA\n"
               "       renovex-pacote --assina PASTA/AT-SIGLA.EXE --chave-privada CHAVE.pem\n"
               "\n"
               "Grava PASTA/AT-SIGLA.EXE, o pacote de atualização do sistema: um módulo PE cujo recurso\n"
               "RCDATA \"ZIPDATA\" guarda o arquivo ZIP protegido pela senha dos pacotes (valor \"%1\"\n"
               "de HKCU\\%2) com o executável e, com --relatorios, o arquivo de\n"
               "relatórios SIGLA.ZIP; e inclui ou substitui a seção do sistema em PASTA/versoes.ini\n"
               "(Versao, DB, Data, Sha256), que o renovex-servidor publica.\n"
               "\n"
               "Com --chave-privada, a seção traz também a Assinatura (Ed25519, hexadecimal) da declaração "
               "do\n"
               "pacote (sistema, versão, revisão, data, tamanho e SHA-256); a chave só é lida de um arquivo "
               "que\n"
               "apenas o dono pode ler. --assina assina assim um pacote já gravado, com a seção que ele já "
               "tem.\n"
               "Cada --anterior (o pacote de uma versão anterior do mesmo sistema) gera ao lado do pacote\n"
               "um delta: a diferença do executável novo para o anterior (zstd --patch-from), com o arquivo\n"
               "de relatórios inteiro quando ele mudou; a seção lista cada delta (DeltaN, DeltaNTamanho,\n"
               "DeltaNSha256, DeltaNBase) e os resumos Sha256Executavel e Sha256Relatorios, que a\n"
               "declaração assinada também cobre.\n"
               "--gera-chave grava em PASTA um novo par de chaves: chave-privada.pem (modo 0600) e\n"
               "chave-publica.txt, a linha a fixar no valor \"ChavesPublicas\" de\n"
               "HKLM\\%2; nenhum arquivo existente é substituído.\n")
        .arg(QLatin1String(ConfiguracaoRenovex::Valor::SenhaPacote),
             QLatin1String(ConfiguracaoRenovex::Chave));
}
