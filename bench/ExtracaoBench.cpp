// The extraction side of the benchmark (bench/extracao.py runs it against
// 7z and unzip, each as a process of its own, and measures them alike):
//   bench_extracao prepara PASTA         the 256 MiB package PASTA/AT-KTR.EXE
//   bench_extracao zipdata PACOTE ZIP    takes ZIPDATA out of the package, prints the seconds
//   bench_extracao descompacta ZIP PASTA Descompacta with a bar and a label
#include "archive/OrvZip.h"
#include "platform/PeImage.h"
#include "support/ZipTeste.h"
#include "util/ConfiguracaoRenovex.h"
#include "zip/GravadorZip.h"
#include "zip/PacoteAtualizacao.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

constexpr qsizetype MiB = 1024 * 1024;

void Grava(const QString& caminho, const QByteArray& bytes) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size()) {
        throw std::runtime_error("não foi possível gravar " + caminho.toStdString());
    }
}

QByteArray Aleatorios(qsizetype tamanho, quint32 semente) {
    QByteArray bytes(tamanho, Qt::Uninitialized);
    QRandomGenerator(semente).fillRange(reinterpret_cast<quint32*>(bytes.data()), tamanho / 4);
    return bytes;
}

// A 150 MiB program (half random, half repetitive), a 100 MiB reports
// archive and 40 files of 200 KiB, under the package password.
int Prepara(const QString& pasta) {
    QDir().mkpath(pasta);
    const QString fontes = pasta + QStringLiteral("/fontes");
    QDir().mkpath(fontes);
    Grava(fontes + QStringLiteral("/KTR.EXE"), suporte::ConteudoDePrograma(150 * MiB, 1));
    Grava(fontes + QStringLiteral("/KTR.ZIP"), Aleatorios(100 * MiB, 2));
    const QString dados = pasta + QStringLiteral("/dados.zip");
    compactacao::GravadorZip zip(dados, ConfiguracaoRenovex::SenhaPacote().toUtf8());
    zip.AdicionaArquivo(QStringLiteral("KTR.EXE"), fontes + QStringLiteral("/KTR.EXE"), true);
    zip.AdicionaArquivo(QStringLiteral("KTR.ZIP"), fontes + QStringLiteral("/KTR.ZIP"), false);
    for (int i = 0; i < 40; ++i) {
        const QString nome = QStringLiteral("REL%1.RPT").arg(i, 2, 10, QLatin1Char('0'));
        Grava(fontes + QLatin1Char('/') + nome, suporte::ConteudoDePrograma(200 * 1024, quint32(10 + i)));
        zip.AdicionaArquivo(nome, fontes + QLatin1Char('/') + nome, true);
    }
    zip.Fecha();
    plataforma::PeWriter pacote;
    pacote.AdicionaRcDataDeArquivo(QStringLiteral("ZIPDATA"), dados);
    pacote.Grava(pasta + QStringLiteral("/AT-KTR.EXE"));
    QDir(fontes).removeRecursively();
    QTextStream(stdout) << pasta << QStringLiteral("/AT-KTR.EXE ") << QFileInfo(pasta + "/AT-KTR.EXE").size()
                        << Qt::endl;
    return 0;
}

int ExtraiDescompacta(const QString& arquivo, const QString& destino) {
    QLabel rotulo;
    QProgressBar barra;
    const TResultadoDescompacta resultado = Descompacta({.Arquivo = arquivo,
                                                         .Diretorio = destino,
                                                         .Senha = ConfiguracaoRenovex::SenhaPacote(),
                                                         .StatusLabel = &rotulo,
                                                         .ProgressBar = &barra});
    if (!resultado) {
        QTextStream(stderr) << resultado.Erro << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication aplicacao(argc, argv);
    const QStringList argumentos = aplicacao.arguments().mid(1);
    try {
        if (argumentos.size() == 2 && argumentos[0] == QLatin1String("prepara")) {
            return Prepara(argumentos[1]);
        }
        if (argumentos.size() == 3 && argumentos[0] == QLatin1String("zipdata")) {
            // The copy alone, without the start of this program and its libraries.
            QElapsedTimer relogio;
            relogio.start();
            compactacao::ExtraiZipData(argumentos[1], argumentos[2]);
            QTextStream(stdout) << relogio.nsecsElapsed() / 1e9 << Qt::endl;
            return 0;
        }
        if (argumentos.size() == 3 && argumentos[0] == QLatin1String("descompacta")) {
            return ExtraiDescompacta(argumentos[1], argumentos[2]);
        }
    } catch (const std::exception& erro) {
        QTextStream(stderr) << erro.what() << Qt::endl;
        return 1;
    }
    QTextStream(stderr) << "uso: bench_extracao prepara PASTA | zipdata PACOTE ZIP | descompacta ZIP PASTA\n";
    return 2;
}
