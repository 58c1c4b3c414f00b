/*
 * Finds, creates and version-checks the driver and connection definition files through the Windows
 * registry, and converts the previous data layer's files once when the registry names none.
 * ArquivoConfiguracao leads: the stored registry value, then MigraDefinicoesLegadas, then
 * EscolheLocal, and last VerificaVersao. The conversion adds its definitions through the shared
 * FDManager and applies each one. The other functions read that manager: the company list, single
 * parameters, server texts and plain passwords restored from their encoded form.
 */
#include "db/OrvFireDAC.h"

#include "db/ArquivoDefinicao.h"
#include "db/DefinicoesConexao.h"
#include "platform/OrvExcecoes.h"
#include "platform/Programa.h"
#include "ui/OrvDialogs.h"
#include "util/OrvRegistry.h"
#include "util/OrvUtils.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>

namespace {

struct TipoArquivo {
    QString valorRegistro;
    QString nomePadrao;
    QString nomeEmMensagens;
    QString valorRegistroLegado;
    QString nomeLegado;
};

// Indexed by kArquivoDrivers (0) and kArquivoConexoes (1), so the row order must match those
// constants.
const std::array<TipoArquivo, 2>& Tipos() {
    static const std::array<TipoArquivo, 2> tipos{{
        {QStringLiteral("Drivers"), QStringLiteral("FDDrivers.ini"), QStringLiteral("drivers"),
         QStringLiteral("Driver Registry File"), QStringLiteral("dbxdrivers.ini")},
        {QStringLiteral("Connections"), QStringLiteral("FDConnectionDefs.ini"), QStringLiteral("conexões"),
         QStringLiteral("Connection Registry File"), QStringLiteral("dbxconnections.ini")},
    }};
    return tipos;
}

// at() makes any other kind raise std::out_of_range.
const TipoArquivo& Tipo(int tipo) {
    return Tipos().at(static_cast<size_t>(tipo));
}

const QString kChaveConfig = QStringLiteral("\\Software\\Orvanta\\Config");
const QString kChaveLegada = QStringLiteral("\\Software\\Embarcadero\\BDS\\12.0\\dbExpress");
const QString kErroRegistro =
    QStringLiteral("Erro ao abrir registro do Windows para obtenção da localização do arquivo.");
// The new file's marker lives in section Orvanta, key Versão. The older file uses Versão as both a
// section and a key name (kSecaoLegada).
const QString kSecaoVersao = QStringLiteral("Orvanta");
const QString kChaveVersao = QStringLiteral("Versão");
constexpr int kVersaoSuportada = 1;
const QString kSecaoLegada = QStringLiteral("Versão");

// An ERegistryException from OpenKey is swallowed and replaced by one with the fixed message.
// Callers therefore see one text whether the key failed to open or to be created.
void AbreChaveConfig(TOrvRegistry& registro) {
    bool aberta = false;
    try {
        aberta = registro.OpenKey(kChaveConfig, true);
    } catch (const ERegistryException&) {
    }
    if (!aberta) {
        throw ERegistryException(kErroRegistro);
    }
}

QString PastaDoPrograma() {
    return QFileInfo(plataforma::CaminhoPrograma()).absolutePath();
}

bool ExisteArquivo(const QString& caminho) {
    return QFileInfo(caminho).isFile();
}

// An integer value read the way the profile functions read it: a value that
// is not a number gives the default.
int LeInteiro(const plataforma::ArquivoIni& ini, const QString& secao, const QString& chave, int padrao) {
    bool ok = false;
    // Surrounding spaces are ignored: " 12 " gives 12, while "12a" or an empty value gives the
    // default.
    const int valor = ini.LeTexto(secao, chave).trimmed().toInt(&ok);
    return ok ? valor : padrao;
}

// Steps 5 of the location: a file already at the root, or beside the
// program's folder, or else the user's application-data folder.
QString EscolheLocal(const QString& nomePadrao) {
    const QString primeiro = QDir::rootPath() + nomePadrao;
    QString caminho = primeiro;
    if (!ExisteArquivo(caminho)) {
        // Example: with the program in /opt/app/bin, /FDDrivers.ini is tried first, then
        // /opt/app/FDDrivers.ini. cdUp fails only at the root, and that leaves the path empty.
        QDir pai(PastaDoPrograma());
        caminho = pai.cdUp() ? pai.absolutePath() + u'/' + nomePadrao : QString();
    }
    if (caminho.isEmpty() || !ExisteArquivo(caminho)) {
        if (VersaoWindows() >= 9) {
            caminho = GetPastaSistema(9) + nomePadrao;
        } else if (caminho.isEmpty()) {
            caminho = primeiro;
        }
    }
    return caminho;
}

// Steps 6: the file's version marker.
void VerificaVersao(const QString& caminho) {
    plataforma::ArquivoIni ini = LeArquivoDefinicao(caminho);
    // A missing or non-numeric marker reads as version 1 and nothing is written. Versão=2 raises,
    // and Versão=0 or below is rewritten as 1 and the file is saved.
    const int versao = LeInteiro(ini, kSecaoVersao, kChaveVersao, kVersaoSuportada);
    if (versao > kVersaoSuportada) {
        throw EOrvErro(
            QStringLiteral("Versão do arquivo %1 superior a suportada (encontrada %2, suportada %3)")
                .arg(caminho)
                .arg(versao)
                .arg(kVersaoSuportada));
    }
    if (versao <= 0) {
        ini.GravaTexto(kSecaoVersao, kChaveVersao, QString::number(kVersaoSuportada));
        GravaArquivoDefinicao(caminho, ini);
    }
}

// A definition converted from one section of the older file.
void ConverteDefinicao(const plataforma::ArquivoIni& legado, const QString& secao) {
    const QString bancoLegado = legado.LeTexto(secao, QStringLiteral("Database"));
    TGerenciadorDefinicoes& gerenciador = FDManager();
    TDefinicaoConexao& definicao = gerenciador.Adiciona();
    // Raises EOrvErro when a definition with this section's name exists already, and the catch in
    // MigraDefinicoesLegadas then ends the whole conversion.
    gerenciador.DefineNome(definicao, secao);
    definicao.DefineParametro(QStringLiteral("DriverID"), QStringLiteral("FB"));
    const qsizetype doisPontos = bancoLegado.indexOf(u':');
    const QString host = doisPontos < 0 ? QString() : bancoLegado.left(doisPontos);
    // A drive letter ("C:") or the local host keep the text whole: the
    // client library reads them itself.
    const bool remoto = !ExisteArquivo(bancoLegado) && host.size() >= 2 &&
                        host.compare(QStringLiteral("127.0.0.1"), Qt::CaseInsensitive) != 0 &&
                        host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0;
    // Example: "srv01:/dados/base.fdb" gives Server srv01 and Database /dados/base.fdb over TCPIP.
    // "C:\base.fdb", "localhost:/x", an existing file and text without a colon all stay whole in
    // Database.
    if (remoto) {
        definicao.DefineParametro(QStringLiteral("Database"), bancoLegado.mid(doisPontos + 1));
        definicao.DefineParametro(QStringLiteral("Server"), host);
        definicao.DefineParametro(QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    } else {
        definicao.DefineParametro(QStringLiteral("Database"), bancoLegado);
    }
    definicao.DefineParametro(QStringLiteral("User_Name"),
                              legado.LeTexto(secao, QStringLiteral("USER_NAME")));
    // Kept in memory as the older file had it; the definition file gets the
    // encoded form only.
    definicao.DefineParametro(QStringLiteral("Password"), legado.LeTexto(secao, QStringLiteral("PASSWORD")));
    definicao.DefineParametro(QStringLiteral("Empresa"), legado.LeTexto(secao, QStringLiteral("Empresa")));
    // Without this mark Aplica would keep the definition in memory only, and it would never reach
    // the connection file.
    definicao.MarcaPersistente();
    gerenciador.Aplica(definicao);
}

bool Convertivel(const plataforma::ArquivoIni& legado, const QString& secao) {
    static const QStringList modelos{QStringLiteral("IBConnection"), QStringLiteral("FBConnection")};
    // Converts only sections whose driver is exactly "Firebird", that are not one of the two
    // listed names, and whose Empresa reads as a non-zero integer (negative ones count).
    return legado.LeTexto(secao, QStringLiteral("DriverName")) == QStringLiteral("Firebird") &&
           !modelos.contains(secao, Qt::CaseSensitive) &&
           LeInteiro(legado, secao, QStringLiteral("Empresa"), 0) != 0;
}

} // namespace

QString ArquivoLegado(int Tipo) {
    const TipoArquivo& tipo = ::Tipo(Tipo);
    TOrvRegistry registro;
    QString caminho;
    // When the key or the value is missing, the older file's default name in the program's folder
    // is used.
    if (registro.OpenKeyReadOnly(kChaveLegada)) {
        caminho = registro.ReadString(tipo.valorRegistroLegado, QString());
    }
    return caminho.isEmpty() ? PastaDoPrograma() + u'/' + tipo.nomeLegado : caminho;
}

void PreparaArquivoDrivers(const QString& Path) {
    const QString secao = QStringLiteral("FDDrivers.ini");
    plataforma::ArquivoIni ini = LeArquivoDefinicao(Path);
    if (!ini.TemSecao(secao)) {
        ini.GravaTexto(secao, QStringLiteral("Encoding"), QStringLiteral("UTF8"));
        GravaArquivoDefinicao(Path, ini);
    }
}

QString MigraDefinicoesLegadas(int Tipo, const QString& FileName) {
    const QString legado = ArquivoLegado(Tipo);
    if (legado.isEmpty() || !ExisteArquivo(legado)) {
        return {};
    }
    QString resultado;
    try {
        plataforma::ArquivoIni ini = plataforma::ArquivoIni::Le(legado);
        // Goes on only when the FireDAC marker is 0 or absent and the older file's Versão is
        // exactly 2. The marker written below makes every later call return empty here.
        if (LeInteiro(ini, kSecaoLegada, QStringLiteral("FireDAC"), 0) != 0 ||
            LeInteiro(ini, kSecaoLegada, kSecaoLegada, 0) != 2) {
            return {};
        }
        // Set before anything is written, so a failure further on still returns this path, and
        // ArquivoConfiguracao stores it in the registry.
        resultado = QFileInfo(legado).absolutePath() + u'/' + FileName;
        if (Tipo == kArquivoDrivers) {
            PreparaArquivoDrivers(resultado);
        } else {
            TGerenciadorDefinicoes& gerenciador = FDManager();
            // The manager is pointed at the new file only when it names no connection file yet.
            // Loading a file that does not exist gives an empty set.
            if (gerenciador.ArquivoConexoes().isEmpty()) {
                gerenciador.SetArquivoConexoes(resultado);
                gerenciador.CarregaConexoes();
            }
            for (const QString& secao : ini.Secoes()) {
                if (Convertivel(ini, secao)) {
                    ConverteDefinicao(ini, secao);
                }
            }
        }
        // Written only after every section has converted. An EOrvErro before this point leaves the
        // older file unmarked, so the next call tries the conversion again.
        ini.GravaTexto(kSecaoLegada, QStringLiteral("FireDAC"), QStringLiteral("1"));
        GravaArquivoDefinicao(legado, ini);
    } catch (const EOrvErro&) {
        // The conversion is a courtesy: whatever it could not do, the user
        // configures in the connection windows.
    }
    return resultado;
}

QString ArquivoConfiguracao(int Tipo) {
    const TipoArquivo& tipo = ::Tipo(Tipo);
    QString caminho;
    try {
        TOrvRegistry registro;
        AbreChaveConfig(registro);
        caminho = registro.ReadString(tipo.valorRegistro, QString());
        if (caminho.isEmpty()) {
            caminho = MigraDefinicoesLegadas(Tipo, tipo.nomePadrao);
            if (!caminho.isEmpty()) {
                registro.WriteString(tipo.valorRegistro, caminho);
            }
        } else if (!ExisteArquivo(caminho)) {
            if (Tipo == kArquivoConexoes) {
                throw EOrvErro(QStringLiteral("Arquivo %1 não encontrado.").arg(caminho));
            }
            PreparaArquivoDrivers(caminho);
        }
        // Also reached when the conversion found nothing. The chosen location is stored even when
        // no file exists there yet.
        if (caminho.isEmpty()) {
            caminho = EscolheLocal(tipo.nomePadrao);
            registro.WriteString(tipo.valorRegistro, caminho);
        }
        // Runs on every call, so a marker of 0 or below is corrected in whichever file was found,
        // and a newer file raises.
        VerificaVersao(caminho);
    } catch (const EOrvErro& erro) {
        ShowErro(
            QStringLiteral("Erro ao ler configurações de %1 de acesso a banco de dados.\r\n\r\n%2\r\n\r\n"
                           "Verifique se o mesmo está acessível e com privilégios de gravação.")
                .arg(tipo.nomeEmMensagens, erro.Mensagem()));
    }
    return caminho;
}

namespace {

void DefineArquivo(int Tipo, const QString& Path) {
    TOrvRegistry registro;
    // AbreChaveConfig raises before anything changes. A failed reload after the registry write
    // leaves the new path stored.
    AbreChaveConfig(registro);
    registro.WriteString(::Tipo(Tipo).valorRegistro, Path);
    TGerenciadorDefinicoes& gerenciador = FDManager();
    if (Tipo == kArquivoDrivers) {
        gerenciador.SetArquivoDrivers(Path);
        gerenciador.CarregaDrivers();
    } else {
        gerenciador.SetArquivoConexoes(Path);
        gerenciador.CarregaConexoes();
    }
}

} // namespace

void DefineArquivoDrivers(const QString& Path) {
    DefineArquivo(kArquivoDrivers, Path);
}

void DefineArquivoConexoes(const QString& Path) {
    DefineArquivo(kArquivoConexoes, Path);
}

void TOrvConnectionsList::Sort() {
    // stable_sort keeps file order among entries with the same number and name. Names compare with
    // QString's operator<, so "Z" sorts before "b".
    std::stable_sort(FItens.begin(), FItens.end(), [](const auto& a, const auto& b) {
        return a->Numero != b->Numero ? a->Numero < b->Numero : a->Empresa < b->Empresa;
    });
}

void CarregaListaConexoes(TOrvConnectionsList& List) {
    List.Clear();
    try {
        TGerenciadorDefinicoes& gerenciador = FDManager();
        // Quantidade() loads the connection definitions on first use, so reading the file can
        // happen inside this loop.
        for (int i = 0; i < gerenciador.Quantidade(); ++i) {
            const TDefinicaoConexao& definicao = gerenciador.Item(i);
            if (definicao.Estado() == EstadoDefinicao::Excluida) {
                continue;
            }
            bool ok = false;
            // " 7 " is taken, while "0", "-3", "abc" or an empty Empresa leave the definition out
            // of the list.
            const qint32 numero = definicao.Parametro(QStringLiteral("Empresa")).trimmed().toInt(&ok);
            if (ok && numero > 0) {
                List.Add(std::make_unique<TOrvDBConnection>(TOrvDBConnection{numero, definicao.Nome()}));
            }
        }
        // Sorting runs only after the whole loop, so entries kept after an error stay in file
        // order.
        List.Sort();
    } catch (const EOrvErro& erro) {
        ShowErro(
            QStringLiteral("Erro ao acessar arquivo de configuração de conexões ao banco de dados.\r\n\r\n%1"
                           "\r\n\r\nVerifique se o mesmo está acessível e com privilégios de gravação.")
                .arg(erro.Mensagem()));
    }
}

QString ParametroConexao(const QString& ConnectionName, const QString& ParamName) {
    // Procura skips deleted definitions and ignores case, so "empresa1" finds "Empresa1".
    const TDefinicaoConexao* definicao = FDManager().Procura(ConnectionName);
    if (!definicao) {
        throw EOrvErro(
            QStringLiteral("Definições de conexão ao banco de dados %1 inacessível.").arg(ConnectionName));
    }
    return definicao->Parametro(ParamName);
}

QString ServidorBanco(const QString& ConnectionName) {
    // Looks the name up twice, and the first lookup already raises when the definition does not
    // exist.
    return LocalBanco(ParametroConexao(ConnectionName, QStringLiteral("Server")),
                      ParametroConexao(ConnectionName, QStringLiteral("Database")));
}

QString ServidorBanco(const TConexaoBanco& Connection) {
    return LocalBanco(Connection.Parametro(QStringLiteral("Server")),
                      Connection.Parametro(QStringLiteral("Database")));
}

void RestauraSenhas() {
    TGerenciadorDefinicoes& gerenciador = FDManager();
    for (int i = 0; i < gerenciador.Quantidade(); ++i) {
        TDefinicaoConexao& definicao = gerenciador.Item(i);
        const QString codificada = definicao.Parametro(QStringLiteral("xPassword"));
        // Only definitions that are not deleted and have an encoded value get Password. A decoding
        // that comes out empty removes Password, because an empty value removes a parameter.
        if (definicao.Estado() != EstadoDefinicao::Excluida && !codificada.isEmpty()) {
            definicao.DefineParametro(QStringLiteral("Password"), DecodificaSenha(codificada));
        }
    }
}

QStringList TiposBanco() {
    // The one kind offered; FB is the driver id ConverteDefinicao writes.
    return {QStringLiteral("Firebird=FB")};
}
