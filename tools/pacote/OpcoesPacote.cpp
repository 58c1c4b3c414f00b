#include "OpcoesPacote.h"

#include "platform/OrvExcecoes.h"
#include "sistemas/OrvTypes.h"

#include <QRegularExpression>

namespace {

QString Valor(const QStringList& argumentos, qsizetype& i) {
    if (i + 1 >= argumentos.size()) {
        throw EOrvErro(QStringLiteral("Falta o valor de %1").arg(argumentos[i]));
    }
    return argumentos[++i];
}

// Making a key and signing a published package are commands of their own:
// nothing of a package's build may come with them.
void ValidaComando(const OpcoesPacote& opcoes) {
    const bool construcao = !opcoes.sigla.isEmpty() || !opcoes.executavel.isEmpty() ||
                            !opcoes.relatorios.isEmpty() || !opcoes.saida.isEmpty();
    if (!opcoes.geraChave.isEmpty() &&
        (construcao || !opcoes.assina.isEmpty() || !opcoes.chavePrivada.isEmpty())) {
        throw EOrvErro(QStringLiteral("--gera-chave não se combina com outras opções (--help)"));
    }
    if (!opcoes.assina.isEmpty() && construcao) {
        throw EOrvErro(QStringLiteral("--assina só se combina com --chave-privada (--help)"));
    }
    if (!opcoes.assina.isEmpty() && opcoes.chavePrivada.isEmpty()) {
        throw EOrvErro(QStringLiteral("--assina precisa de --chave-privada (--help)"));
    }
}

void Valida(const OpcoesPacote& opcoes) {
    ValidaComando(opcoes);
    if (!opcoes.geraChave.isEmpty() || !opcoes.assina.isEmpty()) {
        return;
    }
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
        } else if (nome == QLatin1String("--chave-privada")) {
            opcoes.chavePrivada = Valor(argumentos, i);
        } else if (nome == QLatin1String("--gera-chave")) {
            opcoes.geraChave = Valor(argumentos, i);
        } else if (nome == QLatin1String("--assina")) {
            opcoes.assina = Valor(argumentos, i);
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
        "                    [--versao A.B.C.D] [--db N] [--chave-privada CHAVE.pem] --saida PASTA\n"
        "       renovex-pacote --gera-chave PASTA\n"
        "       renovex-pacote --assina PASTA/AT-SIGLA.EXE --chave-privada CHAVE.pem\n"
        "\n"
        "Grava PASTA/AT-SIGLA.EXE, o pacote de atualização do sistema: um módulo PE cujo recurso\n"
        "RCDATA \"ZIPDATA\" guarda o arquivo ZIP protegido pela senha dos pacotes (valor \"SenhaPacote\"\n"
        "de HKCU\\Software\\Orvanta\\Renovex) com o executável e, com --relatorios, o arquivo de\n"
        "relatórios SIGLA.ZIP; e inclui ou substitui a seção do sistema em PASTA/versoes.ini\n"
        "(Versao, DB, Data, Sha256), que o renovex-servidor publica.\n"
        "\n"
        "Com --chave-privada, a seção traz também a Assinatura (Ed25519, hexadecimal) da declaração do\n"
        "pacote (sistema, versão, revisão, data, tamanho e SHA-256); a chave só é lida de um arquivo que\n"
        "apenas o dono pode ler. --assina assina assim um pacote já gravado, com a seção que ele já tem.\n"
        "--gera-chave grava em PASTA um novo par de chaves: chave-privada.pem (modo 0600) e\n"
        "chave-publica.txt, a linha a fixar no valor \"ChavesPublicas\" de\n"
        "HKLM\\Software\\Orvanta\\Renovex; nenhum arquivo existente é substituído.\n");
}
