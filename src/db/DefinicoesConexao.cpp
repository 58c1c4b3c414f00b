/*
 * Keeps the named connection definitions of an INI file in memory and writes single definitions
 * back to it. The lookups read the file on their first use. Each definition tracks whether it is
 * as loaded, changed or marked for deletion, and the section name it was loaded or last written
 * under. Changes stay in memory until Aplica writes that one definition, re-reading the file so
 * other sections are kept; a deleted definition leaves the list only at that point.
 */
#include "db/DefinicoesConexao.h"

#include "db/ArquivoDefinicao.h"
#include "db/SenhaConexao.h"
#include "platform/OrvExcecoes.h"

#include <algorithm>

namespace {

const QString kSecaoVersao = QStringLiteral("Orvanta");
const QString kSenha = QStringLiteral("Password");
const QString kSenhaCodificada = QStringLiteral("xPassword");
const QString kNomeVazio = QStringLiteral("O nome da conexão não pode ficar vazio.");

bool MesmoNome(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The parameters as the file keeps them: without Name (the section is the
// name) and without the plain password, which goes in its encoded form. The
// encoder's line breaks would split the INI line; the systems that read
// xPassword skip them when decoding, so the value is kept on one line.
TParametrosConexao ParametrosDoArquivo(const TDefinicaoConexao& definicao) {
    // Every character of the plain password must lie in 1..255. Anything else, including a NUL,
    // stops the save before the file is written.
    const QString senha = definicao.Parametro(kSenha);
    const bool senhaRepresentavel = std::all_of(
        senha.begin(), senha.end(), [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 255; });
    if (!senhaRepresentavel) {
        throw EOrvErro(QStringLiteral("A senha da conexão %1 contém caracteres que não podem ser gravados.")
                           .arg(definicao.Nome()));
    }
    TParametrosConexao gravados;
    for (const auto& [nome, valor] : definicao.Parametros().Itens()) {
        if (!MesmoNome(nome, TDefinicaoConexao::kNome) && !MesmoNome(nome, kSenha)) {
            gravados.Define(nome, valor);
        }
    }
    // With no plain password, the xPassword already held is kept; this is how a definition loaded
    // from the file, which has only xPassword, keeps its password. With neither, an empty
    // xPassword is written. Only CR LF pairs are removed, and this is done on a copy.
    const QString codificada = senha.isEmpty() ? gravados.Valor(kSenhaCodificada) : CodificaSenha(senha);
    gravados.Define(kSenhaCodificada, QString(codificada).remove(QStringLiteral("\r\n")));
    return gravados;
}

} // namespace

void TDefinicaoConexao::DefineParametro(const QString& Nome, const QString& Valor) {
    if (MesmoNome(Nome, kNome)) {
        throw EOrvErro(QStringLiteral("O nome da conexão não pode ser alterado como parâmetro."));
    }
    FParametros.Define(Nome, Valor);
    // Only a loaded definition becomes modified; any other state is kept as it is.
    if (FEstado == EstadoDefinicao::Carregada) {
        FEstado = EstadoDefinicao::Modificada;
    }
}

TGerenciadorDefinicoes::~TGerenciadorDefinicoes() = default;

void TGerenciadorDefinicoes::CarregaDrivers() {
    // The driver settings belong to the client library, which is linked into
    // the program; the file is read so that a file that cannot be read is
    // reported where the program expects it.
    LeArquivoDefinicao(FArquivoDrivers);
    FDriversCarregados = true;
}

void TGerenciadorDefinicoes::CarregaConexoes() {
    // The sections are collected in a local list and moved in at the end, so a read that throws
    // leaves the definitions already held untouched.
    const plataforma::ArquivoIni ini = LeArquivoDefinicao(FArquivoConexoes);
    std::vector<std::unique_ptr<TDefinicaoConexao>> definicoes;
    for (const QString& secao : ini.Secoes()) {
        if (MesmoNome(secao, kSecaoVersao)) {
            continue;
        }
        auto definicao = std::make_unique<TDefinicaoConexao>();
        // The section name is the definition's name; any Name key inside the section is ignored.
        definicao->FParametros.Define(TDefinicaoConexao::kNome, secao);
        for (const QString& chave : ini.Chaves(secao)) {
            if (!MesmoNome(chave, TDefinicaoConexao::kNome)) {
                definicao->FParametros.Define(chave, ini.LeTexto(secao, chave));
            }
        }
        definicao->FEstado = EstadoDefinicao::Carregada;
        // Loaded definitions remember their section, so Aplica knows which section to replace or
        // erase.
        definicao->FPersistente = true;
        definicao->FNomeNoArquivo = secao;
        definicoes.push_back(std::move(definicao));
    }
    FDefinicoes = std::move(definicoes);
    FConexoesCarregadas = true;
    emit AposCarregarConexoes();
}

void TGerenciadorDefinicoes::GaranteConexoesCarregadas() {
    if (!FConexoesCarregadas) {
        CarregaConexoes();
    }
}

int TGerenciadorDefinicoes::Quantidade() {
    GaranteConexoesCarregadas();
    // The count includes definitions marked for deletion until Aplica removes them, even though
    // Procura no longer finds them.
    return static_cast<int>(FDefinicoes.size());
}

TDefinicaoConexao& TGerenciadorDefinicoes::Item(int Indice) {
    GaranteConexoesCarregadas();
    return *FDefinicoes.at(static_cast<size_t>(Indice));
}

TDefinicaoConexao* TGerenciadorDefinicoes::Procura(const QString& Nome) {
    GaranteConexoesCarregadas();
    const auto achada = std::find_if(FDefinicoes.begin(), FDefinicoes.end(), [&](const auto& definicao) {
        return definicao->FEstado != EstadoDefinicao::Excluida && MesmoNome(definicao->Nome(), Nome);
    });
    return achada == FDefinicoes.end() ? nullptr : achada->get();
}

TDefinicaoConexao& TGerenciadorDefinicoes::Adiciona() {
    GaranteConexoesCarregadas();
    // The new definition has no section name in the file, so Aplica will not erase a section for
    // it.
    return *FDefinicoes.emplace_back(std::make_unique<TDefinicaoConexao>());
}

void TGerenciadorDefinicoes::DefineNome(TDefinicaoConexao& Definicao, const QString& Nome) {
    const QString nome = Nome.trimmed();
    if (nome.isEmpty()) {
        throw EOrvErro(kNomeVazio);
    }
    // The check ignores case and skips deleted definitions. Finding the definition itself is
    // allowed, so a definition can change only the case of its own name.
    const TDefinicaoConexao* outra = Procura(nome);
    if (outra && outra != &Definicao) {
        throw EOrvErro(QStringLiteral("Já existe uma conexão com o nome %1.").arg(nome));
    }
    Definicao.FParametros.Define(TDefinicaoConexao::kNome, nome);
    if (Definicao.FEstado == EstadoDefinicao::Carregada) {
        Definicao.FEstado = EstadoDefinicao::Modificada;
    }
}

void TGerenciadorDefinicoes::Exclui(TDefinicaoConexao& Definicao) {
    Definicao.FEstado = EstadoDefinicao::Excluida;
}

void TGerenciadorDefinicoes::GravaNoArquivo(const TDefinicaoConexao& Definicao) const {
    // The file is read again so that what others wrote into the other
    // sections since it was loaded is kept.
    plataforma::ArquivoIni ini = LeArquivoDefinicao(FArquivoConexoes);
    const QString nome = Definicao.Nome();
    // The old section is erased when the definition is deleted or renamed to a name that differs
    // ignoring case. For example, renaming Loja to Matriz erases [Loja] and writes [Matriz].
    if (!Definicao.FNomeNoArquivo.isEmpty() &&
        (Definicao.FEstado == EstadoDefinicao::Excluida || !MesmoNome(Definicao.FNomeNoArquivo, nome))) {
        ini.ApagaSecao(Definicao.FNomeNoArquivo);
    }
    if (Definicao.FEstado != EstadoDefinicao::Excluida) {
        const TParametrosConexao gravados = ParametrosDoArquivo(Definicao);
        // Keys the definition no longer has are removed, so a dropped parameter does not survive
        // in the file.
        for (const QString& chave : ini.Chaves(nome)) {
            if (!gravados.Contem(chave)) {
                ini.ApagaChave(nome, chave);
            }
        }
        for (const auto& [chave, valor] : gravados.Itens()) {
            ini.GravaTexto(nome, chave, valor);
        }
    }
    GravaArquivoDefinicao(FArquivoConexoes, ini);
}

void TGerenciadorDefinicoes::Aplica(TDefinicaoConexao& Definicao) {
    if (Definicao.FEstado == EstadoDefinicao::Excluida) {
        if (!Definicao.FNomeNoArquivo.isEmpty()) {
            GravaNoArquivo(Definicao);
        }
        // From here on, Definicao refers to a destroyed object and must not be used by the caller.
        std::erase_if(FDefinicoes, [&](const auto& definicao) { return definicao.get() == &Definicao; });
        return;
    }
    if (!Definicao.FPersistente) {
        return;
    }
    if (Definicao.Nome().isEmpty()) {
        throw EOrvErro(kNomeVazio);
    }
    GravaNoArquivo(Definicao);
    // The name just written becomes the section to replace or erase next time.
    Definicao.FNomeNoArquivo = Definicao.Nome();
    Definicao.FEstado = EstadoDefinicao::Carregada;
}

TGerenciadorDefinicoes& FDManager() {
    // One manager for the whole program, built on the first call.
    static TGerenciadorDefinicoes gerenciador;
    return gerenciador;
}
