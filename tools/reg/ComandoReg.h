#pragma once

#include "platform/RegistryStore.h"

#include <QString>
#include <QStringList>
#include <optional>

// What one command line of renovex-reg asks for, in reg.exe's terms.
enum class OperacaoReg { Ajuda, Query, Add, Delete, Export, Import };

struct ComandoReg {
    OperacaoReg operacao = OperacaoReg::Ajuda;
    plataforma::RaizRegistro raiz = plataforma::RaizRegistro::CurrentUser;
    QString chave;                // below the root
    std::optional<QString> valor; // /v NAME; /ve gives the empty name of the default value
    bool todosValores = false;    // /va
    bool subchaves = false;       // /s
    plataforma::TipoValor tipo = plataforma::TipoValor::Sz; // /t
    QString dados;                                          // /d
    bool semPerguntar = false;                              // /f, and /y of export
    QString arquivo;                                        // export and import
};

// Reads the arguments (without the program's name). Raises EOrvErro with the
// reason when they are not understood. reg.exe's switches start with "/" and
// match without regard to case ("/V" is "/v"), and "/tmp/x.reg" must stay a
// file name: QCommandLineParser knows only "-" and "--" options, so the
// switches are read here.
ComandoReg InterpretaComando(const QStringList& argumentos);

// The data of /d as a value of the type of /t: DWORD and QWORD in decimal or
// 0x hexadecimal, BINARY as hex digits, MULTI_SZ with "\0" between texts.
plataforma::ValorRegistro ValorDoTexto(plataforma::TipoValor tipo, const QString& dados);

// How query shows a value: its type name and its data.
QString NomeDoTipo(plataforma::TipoValor tipo);
QString TextoDoValor(const plataforma::ValorRegistro& valor);

QString TextoAjuda();
