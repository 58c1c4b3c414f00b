/*
 * Gets a token's PIN from standard input. When the input is piped, the PIN is its first line; at a
 * terminal, the prompt goes to standard error and the PIN is typed with the echo off. SemEco turns
 * the echo off in its constructor and restores it in its destructor, and PedePin scopes it around
 * the single read.
 */
#include "PedePin.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

QString PrimeiraLinha(FILE* Entrada) {
    std::string linha;
    for (int c = std::fgetc(Entrada); c != EOF && c != '\n'; c = std::fgetc(Entrada))
        linha.push_back(static_cast<char>(c));
    // Drops a trailing carriage return, so a PIN piped from a file with CRLF line ends is read
    // without it.
    if (!linha.empty() && linha.back() == '\r')
        linha.pop_back();
    QString pin = QString::fromStdString(linha);
    // No copy of the PIN stays in the buffer.
    std::fill(linha.begin(), linha.end(), '\0');
    return pin;
}

// Turns the terminal's echo off for as long as it lives.
class SemEco {
public:
    explicit SemEco(int Descritor) : FDescritor(Descritor) {
        // When the descriptor's settings cannot be read, nothing is changed, and the destructor
        // then restores nothing.
        FAtivo = tcgetattr(FDescritor, &FAntes) == 0;
        if (!FAtivo)
            return;
        termios semEco = FAntes;
        semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(FDescritor, TCSAFLUSH, &semEco);
    }
    ~SemEco() {
        if (FAtivo)
            tcsetattr(FDescritor, TCSAFLUSH, &FAntes);
    }
    SemEco(const SemEco&) = delete;
    SemEco& operator=(const SemEco&) = delete;

private:
    int FDescritor;
    termios FAntes{};
    bool FAtivo = false;
};

} // namespace

QString PedePin(const QString& Certificado) {
    if (!isatty(STDIN_FILENO))
        return PrimeiraLinha(stdin);
    QTextStream(stderr) << QStringLiteral("PIN do token do certificado %1: ").arg(Certificado) << Qt::flush;
    QString pin;
    {
        const SemEco semEco(STDIN_FILENO);
        pin = PrimeiraLinha(stdin);
    }
    // The Enter that ended the PIN was not echoed, so the prompt's line is ended here, once the
    // echo is back.
    QTextStream(stderr) << '\n';
    return pin;
}
