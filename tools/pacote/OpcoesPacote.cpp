#include "OpcoesPacote.h"

#include "platform/OrvExcecoes.h"
#include "sistemas/OrvTypes.h"
#include "util/ConfiguracaoRenovex.h"

#include <QRegularExpression>

namespace {

QString Valor(const QStringList& argumentos, qsizetype& i) {
    if (i + 1 >= argumentos.size()) {
        throw EOrvErro(QStringLiteral("Falta o valor de %1").arg(argumentos[i]));
    }
    return argumentos[++i];
}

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
    OpcoesPacote opcoes;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& nome = argumentos[i];
        if (nome == QLatin1String("--help") || nome == QLatin1String("-h")) {
            opcoes.ajuda = true;
        } else if (nome == QLatin1String("--sigla")) {
            opcoes.sigla = Valor(argumentos, i);
        } else if (nome == QLatin1String("--executavel")) {
            opcoes.executavel = Valor(argumentos, i);
        } else if (nome == QLatin1String("--relatorios")) {
            opcoes.relatorios = Valor(argumentos, i);
        } else if (nome == QLatin1String("--versao")) {
            opcoes.versao = Valor(argumentos, i);
        } else if (nome == QLatin1String("--db")) {
            bool ok = false;
            opcoes.db = Valor(argumentos, i).toInt(&ok);
            if (!ok || opcoes.db < 0) {
                throw EOrvErro(QStringLiteral("--db espera um número: %1").arg(argumentos[i]));
            }
        } else if (nome == QLatin1String("--saida")) {
            opcoes.saida = Valor(argumentos, i);
        } else {
            throw EOrvErro(QStringLiteral("Opção desconhecida: %1 (--help)").arg(nome));
        }
    }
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
