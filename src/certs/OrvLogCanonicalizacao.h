#pragma once

// The debug copies of the canonicalisations, kept while the settings ask
// for them: "<time>-in.txt" with the text given, "<time>-out.txt" with the
// canonical form, under one time stamp.
#include <QByteArray>
#include <QString>

// The program's folder when it can be written there, else the user's own log
// folder, $XDG_STATE_HOME/orvanta/log/ (created with mode 0700); empty when
// neither can be used.
QString PastaLogCanonicalizacao();

// The start of both copies' names: the folder and the time to the
// millisecond, made unique. Empty, and the person told on the interface
// thread, when there is no folder to write to.
QString NomeLogCanonicalizacao();

// Writes Texto into Arquivo, replacing it. A failure is told to the person
// on the interface thread and never raised: the log must not stop the work.
void SalvaLog(const QByteArray& Texto, const QString& Arquivo);
