#include "support/ZipTeste.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zip.h>

namespace suporte {

namespace {

constexpr zip_uint32_t AtributosLink = (0120777u) << 16;

void Adiciona(zip_t* zip, const EntradaTeste& entrada, const QByteArray& senha) {
    zip_source_t* fonte = zip_source_buffer(zip, entrada.conteudo.constData(), entrada.conteudo.size(), 0);
    ASSERT_NE(fonte, nullptr);
    const zip_int64_t indice = zip_file_add(zip, entrada.nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(indice, 0) << zip_strerror(zip);
    const auto i = zip_uint64_t(indice);
    ASSERT_EQ(zip_set_file_compression(zip, i, entrada.compacta ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0), 0);
    if (entrada.link) {
        ASSERT_EQ(zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, AtributosLink), 0);
    }
    if (entrada.cifra != EntradaTeste::Cifra::Nenhuma) {
        const zip_uint16_t metodo =
            entrada.cifra == EntradaTeste::Cifra::Pkware ? ZIP_EM_TRAD_PKWARE : ZIP_EM_AES_256;
        ASSERT_EQ(zip_file_set_encryption(zip, i, metodo, senha.constData()), 0) << zip_strerror(zip);
    }
}

} // namespace

void CriaZip(const QString& arquivo, const std::vector<EntradaTeste>& entradas, const QByteArray& senha) {
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    int erro = 0;
    zip_t* zip = zip_open(QFile::encodeName(arquivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    ASSERT_NE(zip, nullptr) << erro;
    for (const EntradaTeste& entrada : entradas) {
        Adiciona(zip, entrada, senha);
        if (testing::Test::HasFatalFailure()) {
            zip_discard(zip);
            return;
        }
    }
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

bool ZipDoUtilitario(const QString& arquivo, const QString& pasta, const QStringList& arquivos,
                     const QString& senha, const QStringList& opcoes) {
    QStringList argumentos{QStringLiteral("-q"), QStringLiteral("-X")};
    if (!senha.isEmpty()) {
        argumentos << QStringLiteral("-P") << senha;
    }
    argumentos << opcoes << QFileInfo(arquivo).absoluteFilePath() << arquivos;
    QProcess zip;
    zip.setWorkingDirectory(pasta);
    zip.start(QStringLiteral("zip"), argumentos);
    return zip.waitForFinished(60000) && zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0;
}

QByteArray ZipVazio() {
    QByteArray fim("PK\x05\x06", 4);
    fim.append(18, '\0');
    return fim;
}

QByteArray ConteudoDePrograma(qsizetype tamanho, quint32 semente) {
    QRandomGenerator gerador(semente);
    QByteArray bytes(tamanho, Qt::Uninitialized);
    const qsizetype metade = tamanho / 2;
    gerador.fillRange(reinterpret_cast<quint32*>(bytes.data()), metade / 4);
    const QByteArray texto = QByteArrayLiteral("Orvanta sistema de gestao - tabela de rotinas ");
    for (qsizetype i = metade / 4 * 4; i < tamanho; ++i) {
        bytes[i] = texto[i % texto.size()];
    }
    return bytes;
}

} // namespace suporte
