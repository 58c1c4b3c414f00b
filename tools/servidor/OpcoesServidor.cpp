#include "OpcoesServidor.h"

#include "platform/ArquivoPrivado.h"
#include "platform/OrvExcecoes.h"

#include <QFileInfo>

namespace {

const QStringList OpcoesComValor{"--pasta",
                                 "--endereco",
                                 "--porta",
                                 "--certificado",
                                 "--chave-privada",
                                 "--chave-acesso",
                                 "--chave-acesso-arquivo"};

// Every option but --help takes a value, as "--porta 0" or "--porta=0".
struct Opcao {
    QString nome;
    QString valor;
};

Opcao ProximaOpcao(const QStringList& argumentos, qsizetype& i) {
    const QString& argumento = argumentos[i];
    if (!argumento.startsWith(QLatin1String("--"))) {
        throw EOrvErro(QStringLiteral("Argumento inesperado: %1.").arg(argumento));
    }
    const qsizetype igual = argumento.indexOf(QLatin1Char('='));
    Opcao opcao{argumento.left(igual), igual < 0 ? QString() : argumento.mid(igual + 1)};
    if (opcao.nome == QLatin1String("--help")) {
        return opcao;
    }
    if (!OpcoesComValor.contains(opcao.nome)) {
        throw EOrvErro(QStringLiteral("Opção desconhecida: %1.").arg(opcao.nome));
    }
    if (igual < 0) {
        if (i + 1 >= argumentos.size()) {
            throw EOrvErro(QStringLiteral("Falta o valor de %1.").arg(opcao.nome));
        }
        opcao.valor = argumentos[++i];
    }
    return opcao;
}

quint16 Porta(const QString& texto) {
    bool ok = false;
    const uint porta = texto.toUInt(&ok, 10);
    if (!ok || porta > 65535) {
        throw EOrvErro(QStringLiteral("Porta inválida: %1.").arg(texto));
    }
    return static_cast<quint16>(porta);
}

// The key from a file of the user's own: one that others may read is refused,
// as ssh refuses such a private key. A line end after the key is not part of it.
QByteArray ChaveDoArquivo(const QString& caminho) {
    QByteArray chave = plataforma::LeArquivoPrivado(caminho, QStringLiteral("a chave de acesso"));
    while (chave.endsWith('\n') || chave.endsWith('\r')) {
        chave.chop(1);
    }
    return chave;
}

void Valida(const OpcoesServidor& opcoes) {
    if (opcoes.pasta.isEmpty()) {
        throw EOrvErro(QStringLiteral("Informe a pasta dos pacotes com --pasta."));
    }
    if (!QFileInfo(opcoes.pasta).isDir()) {
        throw EOrvErro(QStringLiteral("Pasta não encontrada: %1.").arg(opcoes.pasta));
    }
    if (opcoes.endereco.isEmpty()) {
        throw EOrvErro(QStringLiteral("Endereço inválido: vazio."));
    }
    if (opcoes.certificado.isEmpty() != opcoes.chavePrivada.isEmpty()) {
        throw EOrvErro(QStringLiteral("--certificado e --chave-privada são informados juntos."));
    }
}

} // namespace

OpcoesServidor InterpretaOpcoes(const QStringList& argumentos) {
    OpcoesServidor opcoes;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const auto [nome, valor] = ProximaOpcao(argumentos, i);
        if (nome == QLatin1String("--help")) {
            opcoes.ajuda = true;
            return opcoes;
        } else if (nome == QLatin1String("--pasta")) {
            opcoes.pasta = valor;
        } else if (nome == QLatin1String("--endereco")) {
            opcoes.endereco = valor;
        } else if (nome == QLatin1String("--porta")) {
            opcoes.porta = Porta(valor);
        } else if (nome == QLatin1String("--certificado")) {
            opcoes.certificado = valor;
        } else if (nome == QLatin1String("--chave-privada")) {
            opcoes.chavePrivada = valor;
        } else if (nome == QLatin1String("--chave-acesso-arquivo")) {
            opcoes.chaveAcesso = ChaveDoArquivo(valor);
        } else {
            opcoes.chaveAcesso = valor.toUtf8();
            opcoes.avisos << QStringLiteral(
                "AVISO: --chave-acesso deixa a chave visível a todos os usuários "
                "desta máquina (ps); prefira --chave-acesso-arquivo ou a variável "
                "RENOVEX_CHAVE_ACESSO.");
        }
    }
    if (opcoes.chaveAcesso.isEmpty()) {
        opcoes.chaveAcesso = qgetenv("RENOVEX_CHAVE_ACESSO");
    }
    Valida(opcoes);
    return opcoes;
}

QString TextoAjuda() {
    return QStringLiteral(
        "Uso: renovex-servidor --pasta PASTA [--endereco 127.0.0.1] [--porta N]\n"
        "                      [--certificado ARQUIVO --chave-privada ARQUIVO] [--chave-acesso-arquivo "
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
        "  --chave-acesso-arquivo  arquivo (modo 0600) com a chave de acesso que gera o token do dia;\n"
        "                   sem chave nenhum pacote é entregue. Sem esta opção a chave vem da variável\n"
        "                   RENOVEX_CHAVE_ACESSO. --chave-acesso TEXTO ainda é aceita, com um aviso: na\n"
        "                   linha de comando a chave fica visível a todos os usuários (ps)\n"
        "\n"
        "Endereços servidos: /versoes.asp, /download.asp?tipo=windows&sistema=SIGLA&app=TOKEN,\n"
        "/arquivos/win32/ARQUIVO?app=TOKEN e /win32/dlls/ARQUIVO. O token do dia anterior e o do\n"
        "dia seguinte também são aceitos. Os arquivos levam ETag e Last-Modified e atendem Range\n"
        "(uma faixa), para que uma transferência interrompida continue de onde parou.\n"
        "A primeira linha da saída é o endereço em que o servidor escuta; cada pedido é registrado na\n"
        "saída de erros. SIGTERM ou Ctrl+C encerram o servidor.\n"
        "Sai com 0 quando encerrado e com 1, com a mensagem de erro, quando não consegue servir.\n");
}
