// The users check of the first page.
#include "app/VerificaUsuarios.h"

#include "ui/OrvDialogs.h"

namespace {

// The wait window of the users check, closed however the check ends.
class JanelaAguarde {
public:
    explicit JanelaAguarde(const QString& Caption) { MostraAguarde(Caption); }
    ~JanelaAguarde() { FechaAguarde(); }
    JanelaAguarde(const JanelaAguarde&) = delete;
    JanelaAguarde& operator=(const JanelaAguarde&) = delete;
};

} // namespace

std::optional<std::vector<TUsuarioConectado>>
VerificaUsuarios(TContextoAtualizacao& Contexto, TBancoAtualizacao& Banco, const QString& Nome) {
    Contexto.Log(QStringLiteral("Verificando usuários conectados em ") + Nome);
    const JanelaAguarde aguarde(QStringLiteral("Conectando ao Banco de Dados"));
    Banco.Abre(Nome);
    if (!Banco.Conectado()) {
        Contexto.MostraErro(QStringLiteral("Erro ao conectar ao banco de dados!"));
        return std::nullopt;
    }
    return Banco.UsuariosConectados();
}
