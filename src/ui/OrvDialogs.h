#pragma once

#include "ui/OrvJanelas.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

class QWidget;

// Message dialogs of the system: Portuguese captions and titles, "&" shown
// literally, the first listed button focused, an optional time-out counting
// down on that button and pressing it.

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };

enum TMsgDlgBtn {
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbNoToAll = 8,
    mbYesToAll = 9,
    mbHelp = 10,
    mbClose = 11,
};

// Dialog results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrClose = 8;
inline constexpr int mrAll = 12;
inline constexpr int mrNoToAll = 13;
inline constexpr int mrYesToAll = 14;

using TMsgDlgButtons = std::vector<int>; // button kinds in the caller's order

int MensagemDlg(const QString& Texto, TMsgDlgType Tipo, const TMsgDlgButtons& Botoes, int TimeOut = -1);
int MsgErro(const QString& Texto, const TMsgDlgButtons& Botoes, int TimeOut = -1);
int MsgAviso(const QString& Texto, const TMsgDlgButtons& Botoes, int TimeOut = -1);
int MsgInfo(const QString& Texto, const TMsgDlgButtons& Botoes, int TimeOut = -1);
int MsgConfirma(const QString& Texto, const TMsgDlgButtons& Botoes, int TimeOut = -1);
int ShowErro(const QString& Texto);
void ShowInfo(const QString& Texto);
int Pergunta(const QString& Texto);

// Modal password prompt; on OK Senha takes the typed text (trimmed).
bool PedeSenha(const QString& Caption, const QString& Label, QString& Senha);

// Stack of up to ten small "Aguarde..." windows.
void MostraAguarde(const QString& Caption, const QString& Info = QString());
void FechaAguarde();
int AguardesAbertos(); // how many wait windows are open now

// Start-up localisation of the toolkit's standard texts and the choice of the
// message font ("Segoe UI", "Tahoma", "Verdana", the first installed).
void LocalizaDialogos();

// Font of the message dialogs: the one chosen at start-up, else the application's.
QFont FonteMensagem();
