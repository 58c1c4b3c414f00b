#include "OpcoesPacote.h"

#include "platform/OrvExcecoes.h"
#include "sistemas/OrvTypes.h"
#include "util/ConfiguracaoRenovex.h"
#include "util/LinhaComando.h"

#include <QRegularExpression>

namespace {

void Valida(const OpcoesPacote& opcoes) {
    if (opcoes.sigla.isEmpty() || opcoes.executavel.isEmpty() || opcoes.saida.isEmpty()) {
        throw EOrvErro(QStringLiteral("--sigla, --executavel e --saida são obrigatórios (--help)"));
    }
    if (NumeroSistema(opcoes.sigla) < 0) {
        throw EOrvErro(QStringLiteral("Sigla desconhecida: %1").arg(opcoes.sigla));
    }
    static const QRegularExpression Versao(QStringLiteral("^\\d{1,5}(\\.\\d{1,5}){3}$"));
    const bool partesValidas = [&] {
        for (const QString& parte : opcoes.versao.split(QLatin1Char('.'))) {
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
    QCommandLineParser parser;
    const auto falha = InterpretaLinhaComando(
        parser, {ajuda, sigla, executavel, relatorios, versao, db, saida}, argumentos, false);
    if (falha) {
        throw EOrvErro(falha->tipo == FalhaLinhaComando::Tipo::FaltaValor
                           ? QStringLiteral("Falta o valor de %1").arg(falha->argumento)
                           : QStringLiteral("Opção desconhecida: %1 (--help)").arg(falha->argumento));
    }
    OpcoesPacote opcoes;
    opcoes.ajuda = parser.isSet(ajuda);
    opcoes.sigla = parser.value(sigla);
    opcoes.executavel = parser.value(executavel);
    opcoes.relatorios = parser.value(relatorios);
    if (parser.isSet(versao)) {
        opcoes.versao = parser.value(versao);
    }
    if (parser.isSet(db)) {
        bool ok = false;
        opcoes.db = parser.value(db).toInt(&ok);
        if (!ok || opcoes.db < 0) {
            throw EOrvErro(QStringLiteral("--db espera um número: %1").arg(parser.value(db)));
        }
    }
    opcoes.saida = parser.value(saida);
    if (!opcoes.ajuda) {
        Valida(opcoes);
    }
    return opcoes;
}

QString TextoAjuda() {
    return QStringLiteral(
               "Uso: renovex-pacote --sigla SIGLA --executavel ARQUIVO [--relatorios PASTA|SIGLA.ZIP]\n"
               "                    [--versao A.B.C.D] [--db N] --saida PASTA\n"
               "\n"
               "Grava PASTA/AT-SIGLA.EXE, o pacote de atualização do sistema: um módulo PE cujo recurso\n"
               "RCDATA \"ZIPDATA\" guarda o arquivo ZIP protegido pela senha dos pacotes (valor \"%1\"\n"
               "de HKCU\\%2) com o executável e, com --relatorios, o arquivo de\n"
               "relatórios SIGLA.ZIP; e inclui ou substitui a seção do sistema em PASTA/versoes.ini\n"
               "(Versao, DB, Data, Sha256), que o renovex-servidor publica.\n")
        .arg(QLatin1String(ConfiguracaoRenovex::Valor::SenhaPacote),
             QLatin1String(ConfiguracaoRenovex::Chave));
}
