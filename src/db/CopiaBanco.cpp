/*
 * Carries out the whole-database copy, restore, validation and verification through the engine's
 * service manager, and measures a database from its page information. Each service call attaches
 * to the service manager, fills a start buffer through a caller-supplied step, and reads output
 * lines until the action ends, so the action's failures surface while that loop runs. Copy and
 * restore run this on a worker thread under ComPulso, which keeps sampling the size of the file
 * being written. TamanhoBanco, CopiaBanco, RestauraCopia and ValidaBanco each turn an FbException
 * into an EOrvErro that names the database or file and appends the engine's text.
 */
#include "db/CopiaBanco.h"

#include "db/Firebird.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <array>
#include <chrono>
#include <future>
#include <ibase.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <vector>

using Firebird::FbException;

namespace {

// The longest single wait for the worker before the file size is sampled again.
constexpr auto IntervaloPulso = std::chrono::milliseconds(50);

// Numbers in an information buffer are little-endian, of the length given
// (the client library's isc_vax_integer, which the dynamically loaded client
// does not export to us).
qint64 InteiroInfo(const unsigned char* Dados, std::size_t Tamanho) {
    // Bytes are taken from the last to the first, each shifted in below the earlier ones: {0x00,
    // 0x20} with length 2 gives 0x2000, which is 8192. Lengths under 8 are not sign-extended.
    quint64 valor = 0;
    for (std::size_t i = Tamanho; i-- > 0;) {
        valor = (valor << 8) | Dados[i];
    }
    return static_cast<qint64>(valor);
}

// The service manager of the engine that holds the database: the embedded
// one in this process, or the server's.
fb::Ref<Firebird::IService> AnexaServico(fb::Status& status, const TAlvoBanco& Alvo) {
    // The attach buffer marks file names as UTF-8 and names the user. It carries the password only
    // when one is given.
    fb::Ref<Firebird::IXpbBuilder> spb(fb::Mestre()->getUtilInterface()->getXpbBuilder(
        status.Ptr(), Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
    spb->insertTag(status.Ptr(), isc_spb_utf8_filename);
    spb->insertString(status.Ptr(), isc_spb_user_name, Alvo.Usuario.toUtf8().constData());
    if (!Alvo.Senha.isEmpty()) {
        spb->insertString(status.Ptr(), isc_spb_password, Alvo.Senha.toUtf8().constData());
    }
    // With Servidor "db1" the manager is "db1:service_mgr". With no server it is "service_mgr"
    // alone, which reaches the embedded engine.
    const QByteArray gerente = LocalBanco(Alvo.Servidor, QStringLiteral("service_mgr")).toUtf8();
    fb::Ref<Firebird::IProvider> provedor(fb::Mestre()->getDispatcher());
    return fb::Ref<Firebird::IService>(provedor->attachServiceManager(
        status.Ptr(), gerente.constData(), spb->getBufferLength(status.Ptr()), spb->getBuffer(status.Ptr())));
}

// Starts one action and reads its output until it ends: an action's failure
// comes back through the reading.
void ExecutaServico(const TAlvoBanco& Alvo,
                    const std::function<void(fb::Status&, Firebird::IXpbBuilder*)>& Monta) {
    fb::Status status;
    fb::Ref<Firebird::IService> servico = AnexaServico(status, Alvo);
    // Monta adds the action tag and its items to this start buffer. The action's errors arrive
    // through the query loop below, not only through start.
    fb::Ref<Firebird::IXpbBuilder> spb(fb::Mestre()->getUtilInterface()->getXpbBuilder(
        status.Ptr(), Firebird::IXpbBuilder::SPB_START, nullptr, 0));
    Monta(status, spb.Get());
    servico->start(status.Ptr(), spb->getBufferLength(status.Ptr()), spb->getBuffer(status.Ptr()));
    const unsigned char pedido[] = {isc_info_svc_line};
    std::array<unsigned char, 16384> resposta{};
    for (;;) {
        servico->query(status.Ptr(), 0, nullptr, sizeof pedido, pedido,
                       static_cast<unsigned>(resposta.size()), resposta.data());
        // isc_info_svc_line, a two-byte length, the line; an empty line ends it.
        if (resposta[0] != isc_info_svc_line) {
            break;
        }
        // The length is little-endian, so the bytes 0x05, 0x01 give 5 + 256 = 261. Only the tag
        // and the length are examined, and the line text itself is discarded.
        const unsigned tamanho = resposta[1] | (unsigned(resposta[2]) << 8);
        if (tamanho == 0) {
            break;
        }
    }
}

qint64 TamanhoArquivo(const QString& Arquivo) {
    struct stat dados {};
    // A file that does not exist yet, or cannot be examined, counts as 0 bytes, so the first
    // pulses may report nothing written.
    return ::stat(QFile::encodeName(Arquivo).constData(), &dados) == 0 ? dados.st_size : 0;
}

// Runs the service on a thread of its own while this one reports how far the
// file it writes has grown.
void ComPulso(const QString& Escrito, qint64 Total, const TPulsoCopia& Pulso,
              const std::function<void()>& Trabalho) {
    // The packaged_task stores an exception thrown by Trabalho in the future instead of letting it
    // end the program on the worker thread.
    std::packaged_task<void()> tarefa(Trabalho);
    std::future<void> fim = tarefa.get_future();
    std::thread executor(std::move(tarefa));
    while (fim.wait_for(IntervaloPulso) != std::future_status::ready) {
        if (Pulso) {
            // Clamped to Total, so a file that grows past the estimate still reports no more than
            // Total.
            Pulso(std::min(TamanhoArquivo(Escrito), Total), Total);
        }
    }
    // The thread is joined before get rethrows its exception, if there is one, on this thread. The
    // final Total pulse is therefore sent only when the work succeeded.
    executor.join();
    fim.get();
    if (Pulso) {
        Pulso(Total, Total);
    }
}

QString Motivo(const FbException& erro) {
    return fb::TextoErro(erro);
}

// A name as a quoted identifier: whatever the name holds stays a name.
QString Identificador(const QString& Nome) {
    QString nome = Nome;
    // Inner quotes are doubled, so the name A"B becomes "A""B".
    return u'"' + nome.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The rows of every table of the database's own, by table.
std::map<QString, qint64> LinhasPorTabela(const TAlvoBanco& Alvo) {
    // This connection uses only its own parameters and no named definition, so the counts reach
    // exactly the server and file given in Alvo.
    TConexaoBanco conexao;
    conexao.Params().Define(QStringLiteral("Server"), Alvo.Servidor);
    conexao.Params().Define(QStringLiteral("Database"), Alvo.Banco);
    conexao.Params().Define(QStringLiteral("User_Name"), Alvo.Usuario);
    conexao.Params().Define(QStringLiteral("Password"), Alvo.Senha);
    TConsultaBanco consulta(conexao);
    // User tables only: a system flag of 0 leaves out the engine's tables, and a null view BLR
    // leaves out views.
    consulta.SetSQL({QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) AS NOME FROM RDB$RELATIONS"),
                     QStringLiteral("WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL")});
    std::map<QString, qint64> linhas;
    // All names are read before any count, because each SetSQL below closes the query that would
    // still be walking this list.
    for (consulta.Open(); !consulta.Eof(); consulta.Next()) {
        linhas[consulta.FieldByName(QStringLiteral("NOME")).AsString()] = 0;
    }
    for (auto& [tabela, quantas] : linhas) {
        // The same statement is reused, with each SetSQL replacing the previous count query. The
        // std::map visits the tables in name order.
        consulta.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM ") + Identificador(tabela)});
        consulta.Open();
        quantas = consulta.FieldByName(QStringLiteral("N")).AsInteger();
    }
    return linhas;
}

} // namespace

qint64 TamanhoBanco(const TAlvoBanco& Alvo) {
    const QString local = LocalBanco(Alvo.Servidor, Alvo.Banco);
    try {
        fb::Status status;
        auto dpb = fb::ParametrosAnexo(status, Alvo.Usuario, Alvo.Senha);
        fb::Ref<Firebird::IProvider> provedor(fb::Mestre()->getDispatcher());
        fb::Ref<Firebird::IAttachment> anexo(
            provedor->attachDatabase(status.Ptr(), local.toUtf8().constData(),
                                     dpb->getBufferLength(status.Ptr()), dpb->getBuffer(status.Ptr())));
        // Both items are asked for in one call. For example, 8192-byte pages with 1000 allocated
        // give 8,192,000 bytes.
        const unsigned char pedido[] = {isc_info_page_size, isc_info_allocation};
        std::array<unsigned char, 64> resposta{};
        anexo->getInfo(status.Ptr(), sizeof pedido, pedido, static_cast<unsigned>(resposta.size()),
                       resposta.data());
        qint64 pagina = 0;
        qint64 paginas = 0;
        // Item, two-byte length, value; up to isc_info_end.
        for (std::size_t i = 0; i + 3 <= resposta.size() && resposta[i] != isc_info_end;) {
            const unsigned item = resposta[i];
            const auto tamanho = static_cast<std::size_t>(InteiroInfo(&resposta[i + 1], 2));
            if (tamanho > 8 || i + 3 + tamanho > resposta.size()) {
                break;
            }
            const qint64 valor = InteiroInfo(&resposta[i + 3], tamanho);
            if (item == isc_info_page_size) {
                pagina = valor;
            } else if (item == isc_info_allocation) {
                paginas = valor;
            }
            i += 3 + tamanho;
        }
        // If either item is missing, its value stays 0 and the result is 0.
        return pagina * paginas;
    } catch (const FbException& erro) {
        throw EOrvErro(
            QStringLiteral("Não foi possível conectar ao banco de dados %1.\n%2").arg(local, Motivo(erro)));
    }
}

void CopiaBanco(const TAlvoBanco& Alvo, const QString& Arquivo, const TPulsoCopia& Pulso) {
    // The size is measured outside the try, so an unreachable database raises the connection
    // message of TamanhoBanco rather than the copy message.
    const qint64 total = TamanhoBanco(Alvo);
    try {
        ComPulso(Arquivo, total, Pulso, [&] {
            ExecutaServico(Alvo, [&](fb::Status& status, Firebird::IXpbBuilder* spb) {
                spb->insertTag(status.Ptr(), isc_action_svc_nbak);
                spb->insertString(status.Ptr(), isc_spb_dbname, Alvo.Banco.toUtf8().constData());
                spb->insertString(status.Ptr(), isc_spb_nbk_file, Arquivo.toUtf8().constData());
                // Level 0 writes every page, with no earlier copy to build on.
                spb->insertInt(status.Ptr(), isc_spb_nbk_level, 0);
                // Through the file system's cache: its read-ahead makes the
                // copy run at the disk's pace.
                spb->insertString(status.Ptr(), isc_spb_nbk_direct, "OFF");
            });
        });
    } catch (const FbException& erro) {
        throw EOrvErro(QStringLiteral("Não foi possível copiar o banco de dados %1 para %2.\n%3")
                           .arg(LocalBanco(Alvo.Servidor, Alvo.Banco), Arquivo, Motivo(erro)));
    }
}

void RestauraCopia(const TAlvoBanco& Destino, const QString& Arquivo, const TPulsoCopia& Pulso) {
    try {
        // For a restore the roles are reversed: the file watched is the new database, and the
        // total is the size of the copy file.
        ComPulso(Destino.Banco, TamanhoArquivo(Arquivo), Pulso, [&] {
            ExecutaServico(Destino, [&](fb::Status& status, Firebird::IXpbBuilder* spb) {
                spb->insertTag(status.Ptr(), isc_action_svc_nrest);
                spb->insertString(status.Ptr(), isc_spb_dbname, Destino.Banco.toUtf8().constData());
                spb->insertString(status.Ptr(), isc_spb_nbk_file, Arquivo.toUtf8().constData());
            });
        });
    } catch (const FbException& erro) {
        throw EOrvErro(QStringLiteral("Não foi possível restaurar a cópia %1 em %2.\n%3")
                           .arg(Arquivo, LocalBanco(Destino.Servidor, Destino.Banco), Motivo(erro)));
    }
}

void ValidaBanco(const TAlvoBanco& Alvo) {
    try {
        ExecutaServico(Alvo, [&](fb::Status& status, Firebird::IXpbBuilder* spb) {
            spb->insertTag(status.Ptr(), isc_action_svc_repair);
            spb->insertString(status.Ptr(), isc_spb_dbname, Alvo.Banco.toUtf8().constData());
            // Together these options request the full validation. The engine's report, and any
            // failure, arrive through the output loop of ExecutaServico.
            spb->insertInt(status.Ptr(), isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
        });
    } catch (const FbException& erro) {
        throw EOrvErro(QStringLiteral("O banco de dados %1 não passou na validação.\n%2")
                           .arg(LocalBanco(Alvo.Servidor, Alvo.Banco), Motivo(erro)));
    }
}

void VerificaCopia(const TAlvoBanco& Origem, const QString& Arquivo, const QString& Rascunho,
                   const TPulsoCopia& Pulso) {
    // The draft is reached through the same server and credentials as the source; only the file
    // differs.
    TAlvoBanco rascunho = Origem;
    rascunho.Banco = Rascunho;
    // Declared before the restore, so the draft file is removed however the function is left,
    // whether the restore, the validation, a count or the comparison throws.
    struct Remove {
        const QString& arquivo;
        ~Remove() { QFile::remove(arquivo); }
    } remove{Rascunho};
    RestauraCopia(rascunho, Arquivo, Pulso);
    ValidaBanco(rascunho);
    const auto original = LinhasPorTabela(Origem);
    const auto restaurado = LinhasPorTabela(rascunho);
    for (const auto& [tabela, quantas] : original) {
        const auto outra = restaurado.find(tabela);
        // A table absent from the copy gets -1, which matches no count, and is reported as 0 rows.
        // Tables found only in the copy are not checked. For example, CLIENTES with 120 rows that
        // is missing from the copy raises an error with 120 and 0.
        const qint64 copiadas = outra == restaurado.end() ? -1 : outra->second;
        if (copiadas != quantas) {
            throw EOrvErro(QStringLiteral("A cópia %1 não confere com o banco de dados: a tabela %2 tem %3 "
                                          "linha(s) no banco e %4 na cópia.")
                               .arg(Arquivo, tabela)
                               .arg(quantas)
                               .arg(std::max<qint64>(copiadas, 0)));
        }
    }
}
