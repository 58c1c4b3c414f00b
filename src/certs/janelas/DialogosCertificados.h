#pragma once

#include <QString>

// Gives the certificate routines the system's message dialogs: the expiry
// warning with its time-out and the errors that do not stop the work.
void UsaDialogosCertificados();

// Asks, with the reason, whether to look for the LibXML2 library again (the
// person may have installed it meanwhile); true on OK.
bool PerguntaNovamenteLibXML2(const QString& Motivo);
