#include "OpcoesAssina.h"

#include "platform/OrvExcecoes.h"

namespace {

[[noreturn]] void Recusa(const QString& motivo) {
    throw EOrvErro(motivo + QStringLiteral(" (renovex-assina --help)"));
}

TOrvSignHash Hash(const QString& nome) {
    if (nome == QLatin1String("sha1"))
        return sha1;
    if (nome == QLatin1String("sha256"))
        return sha256;
    Recusa(QStringLiteral("Hash desconhecido: %1; use sha1 ou sha256.").arg(nome));
}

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
    OpcoesAssina opcoes;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& argumento = argumentos.at(i);
        const auto valor = [&]() -> QString {
            if (i + 1 >= argumentos.size())
                Recusa(QStringLiteral("Falta o valor de %1.").arg(argumento));
            return argumentos.at(++i);
        };
        if (argumento == QLatin1String("--help") || argumento == QLatin1String("-h"))
            opcoes.ajuda = true;
        else if (argumento == QLatin1String("--lista"))
            opcoes.lista = true;
        else if (argumento == QLatin1String("--certificado"))
            opcoes.certificado = valor();
        else if (argumento == QLatin1String("--elemento"))
            opcoes.elemento = valor();
        else if (argumento == QLatin1String("--uri"))
            opcoes.uri = valor();
        else if (argumento == QLatin1String("--id"))
            opcoes.id = valor();
        else if (argumento == QLatin1String("--hash"))
            opcoes.hash = Hash(valor());
        else if (argumento == QLatin1String("--saida"))
            opcoes.saida = valor();
        else if (argumento.startsWith(QLatin1String("--")))
            Recusa(QStringLiteral("Opção desconhecida: %1.").arg(argumento));
        else
            opcoes.entradas << argumento;
    }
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
