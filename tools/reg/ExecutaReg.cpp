/*
 * Carries out a parsed ComandoReg on the RegistryStore of its root. ExecutaComando dispatches on
 * the operation. Query reads the whole tree and prints one key, one value or a branch; add, delete
 * and import change the store; export writes a branch to a file. Questions go through Confirma,
 * which reads an answer from entrada unless /f or /y was given, and a refusal raises EOrvErro
 * before anything is changed. The success line is printed only after add, delete, export or import
 * returns without an exception.
 */
#include "ExecutaReg.h"

#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"

#include <QFile>

using plataforma::ArvoreRegistro;
using plataforma::ChaveRegistro;
using plataforma::RegistryStore;
using plataforma::ValorRegistro;

namespace {

// The name query shows for the value without a name, as reg.exe shows it.
const QString kPadrao = QStringLiteral("(Default)");

// The same message for every missing key or value, in each operation.
const QString kNaoEncontrado =
    QStringLiteral("O sistema não encontrou a chave ou o valor do registro especificado.");

QString NomeCompleto(const ComandoReg& comando, const QString& caminho) {
    const QString raiz = RegistryStore::NomeDaRaiz(comando.raiz);
    return caminho.isEmpty() ? raiz : raiz + QLatin1Char('\\') + caminho;
}

// Any answer starting with "s" or "S" ("sim", "S") counts as yes. An empty line, including the end
// of input, or any other answer cancels with EOrvErro.
void Confirma(const QString& pergunta, bool semPerguntar, QTextStream& saida, QTextStream& entrada) {
    if (semPerguntar) {
        return;
    }
    saida << pergunta << QStringLiteral(" (Sim/Não)? ") << Qt::flush;
    const QString resposta = entrada.readLine().trimmed();
    if (!resposta.startsWith(QLatin1Char('s'), Qt::CaseInsensitive)) {
        throw EOrvErro(QStringLiteral("Operação cancelada."));
    }
}

// One line per value: name, type and data, separated by four spaces. An empty name is shown as
// (Default).
void MostraValor(const QString& nome, const ValorRegistro& valor, QTextStream& saida) {
    saida << QStringLiteral("    ") << (nome.isEmpty() ? kPadrao : nome) << QStringLiteral("    ")
          << NomeDoTipo(valor.tipo) << QStringLiteral("    ") << TextoDoValor(valor) << '\n';
}

// A missing key is an error, except the root path, which may have no stored key when nothing was
// ever written to it.
void Consulta(const ComandoReg& comando, QTextStream& saida) {
    const ArvoreRegistro arvore = RegistryStore(comando.raiz).Le();
    const ChaveRegistro* chave = arvore.Chave(comando.chave);
    if (chave == nullptr && !comando.chave.isEmpty()) {
        throw EOrvErro(kNaoEncontrado);
    }
    if (comando.valor) {
        // One value, in this key or, with /s, in every key below it too.
        const ArvoreRegistro ramo = comando.subchaves ? arvore.Ramo(comando.chave) : ArvoreRegistro();
        const std::vector<const ChaveRegistro*> chaves =
            comando.subchaves ? ramo.Chaves() : std::vector<const ChaveRegistro*>{chave};
        bool achou = false;
        for (const ChaveRegistro* atual : chaves) {
            if (atual == nullptr) {
                continue; // the root, when nothing was ever written to it
            }
            for (const auto& [nome, valor] : atual->valores) {
                // Value names match without regard to case. Each matching key is printed under its
                // own header, and a value found nowhere is an error.
                if (nome.compare(*comando.valor, Qt::CaseInsensitive) == 0) {
                    saida << '\n' << NomeCompleto(comando, atual->caminho) << '\n';
                    MostraValor(nome, valor, saida);
                    achou = true;
                }
            }
        }
        if (!achou) {
            throw EOrvErro(kNaoEncontrado);
        }
        return;
    }
    // /s without a value lists every key of the branch together with its values.
    if (comando.subchaves) {
        const ArvoreRegistro ramo = arvore.Ramo(comando.chave);
        for (const ChaveRegistro* atual : ramo.Chaves()) {
            saida << '\n' << NomeCompleto(comando, atual->caminho) << '\n';
            for (const auto& [nome, valor] : atual->valores) {
                MostraValor(nome, valor, saida);
            }
        }
        return;
    }
    // Without /s, the key's own values are shown, then its direct subkeys as full names. The blank
    // line before them is printed only when there are subkeys.
    const QString caminho = chave ? chave->caminho : QString();
    saida << '\n' << NomeCompleto(comando, caminho) << '\n';
    if (chave) {
        for (const auto& [nome, valor] : chave->valores) {
            MostraValor(nome, valor, saida);
        }
    }
    const QStringList subchaves = arvore.SubChaves(comando.chave);
    if (!subchaves.isEmpty()) {
        saida << '\n';
    }
    for (const QString& subchave : subchaves) {
        saida << NomeCompleto(comando, caminho.isEmpty() ? subchave : caminho + QLatin1Char('\\') + subchave)
              << '\n';
    }
}

void Adiciona(const ComandoReg& comando, QTextStream& saida, QTextStream& entrada) {
    RegistryStore store(comando.raiz);
    // Without /v or /ve, add only creates the key.
    if (!comando.valor) {
        store.CriaChave(comando.chave);
        return;
    }
    // Parsed before asking, so bad /d data fails before any question is asked or anything is
    // written.
    const ValorRegistro valor = ValorDoTexto(comando.tipo, comando.dados);
    if (store.LeValor(comando.chave, *comando.valor)) {
        Confirma(QStringLiteral("O valor %1 já existe. Substituir")
                     .arg(comando.valor->isEmpty() ? kPadrao : *comando.valor),
                 comando.semPerguntar, saida, entrada);
    }
    store.GravaValor(comando.chave, *comando.valor, valor);
}

void Apaga(const ComandoReg& comando, QTextStream& saida, QTextStream& entrada) {
    RegistryStore store(comando.raiz);
    // Every form of delete needs the key to exist first.
    if (!store.ExisteChave(comando.chave)) {
        throw EOrvErro(kNaoEncontrado);
    }
    const QString nome = NomeCompleto(comando, comando.chave);
    if (comando.valor) {
        Confirma(QStringLiteral("Apagar o valor %1 da chave %2")
                     .arg(comando.valor->isEmpty() ? kPadrao : *comando.valor, nome),
                 comando.semPerguntar, saida, entrada);
        if (!store.ApagaValor(comando.chave, *comando.valor)) {
            throw EOrvErro(kNaoEncontrado);
        }
    } else if (comando.todosValores) {
        Confirma(QStringLiteral("Apagar todos os valores da chave %1").arg(nome), comando.semPerguntar, saida,
                 entrada);
        // /va empties the key's values but keeps the key and its subkeys.
        store.Altera([&](ArvoreRegistro& arvore) { arvore.CriaChave(comando.chave).valores.clear(); });
    } else {
        Confirma(QStringLiteral("Apagar a chave %1 e todas as suas subchaves").arg(nome),
                 comando.semPerguntar, saida, entrada);
        // A false result is reported as an attempt to delete the root.
        if (!store.ApagaChave(comando.chave)) {
            throw EOrvErro(QStringLiteral("A raiz do registro não pode ser apagada."));
        }
    }
}

void Exporta(const ComandoReg& comando, QTextStream& saida, QTextStream& entrada) {
    const ArvoreRegistro ramo = RegistryStore(comando.raiz).Le().Ramo(comando.chave);
    // A branch with no keys means nothing to export, so it is reported as not found.
    if (ramo.Chaves().empty()) {
        throw EOrvErro(kNaoEncontrado);
    }
    if (QFile::exists(comando.arquivo)) {
        Confirma(QStringLiteral("O arquivo %1 já existe. Substituir").arg(comando.arquivo),
                 comando.semPerguntar, saida, entrada);
    }
    // An export holds settings of the user's own: it is written like the store, private and whole.
    plataforma::GravaArquivoAtomico(comando.arquivo, ramo.Serializa(RegistryStore::NomeDaRaiz(comando.raiz)),
                                    0600);
}

void Importa(const ComandoReg& comando) {
    const QByteArray conteudo = plataforma::LeArquivoReg(comando.arquivo);
    // The file names its root on its key lines; a file without keys changes nothing.
    const QString nomeRaiz = ArvoreRegistro::RaizDoArquivo(conteudo);
    // Import takes no key argument, so when the file names no root the fallback is ComandoReg's
    // default, CurrentUser.
    const auto raiz =
        nomeRaiz.isEmpty() ? std::optional(comando.raiz) : RegistryStore::RaizPeloNome(nomeRaiz);
    if (!raiz) {
        throw EOrvErro(QStringLiteral("Raiz desconhecida em \"%1\": %2.").arg(comando.arquivo, nomeRaiz));
    }
    // The file's content is merged inside Altera, under the root the file itself names.
    RegistryStore(*raiz).Altera(
        [&](ArvoreRegistro& arvore) { arvore.Importa(conteudo, RegistryStore::NomeDaRaiz(*raiz)); });
}

} // namespace

// Help and query return directly, so only the operations that change the store or write a file
// print the success line.
void ExecutaComando(const ComandoReg& comando, QTextStream& saida, QTextStream& entrada) {
    switch (comando.operacao) {
    case OperacaoReg::Ajuda:
        saida << TextoAjuda();
        return;
    case OperacaoReg::Query:
        Consulta(comando, saida);
        return;
    case OperacaoReg::Add:
        Adiciona(comando, saida, entrada);
        break;
    case OperacaoReg::Delete:
        Apaga(comando, saida, entrada);
        break;
    case OperacaoReg::Export:
        Exporta(comando, saida, entrada);
        break;
    case OperacaoReg::Import:
        Importa(comando);
        break;
    }
    saida << QStringLiteral("A operação foi concluída com êxito.\n");
}
