#pragma once

#include "sistemas/OrvTypes.h"
#include "ui/OrvDialogs.h"

#include <QString>
#include <cstddef>

class QProgressBar;

// All that a phase of the update run may ask of the wizard that runs it: the
// log, the run's end, the status line, the progress of its work and the
// questions to the person. The phases know nothing else of the window, which
// implements this; the run's data they change is TExecucaoAtualizacao.
class TContextoAtualizacao {
public:
    // The debug log: a line, a line tagged with a system's acronym, and a
    // line that is also shown in an error box (in every mode).
    virtual void Log(const QString& Texto) = 0;
    virtual void LogSistema(TOrvSistema Sistema, const QString& Texto) = 0;
    virtual void LogErro(const QString& Texto) = 0;

    // Whether the run was cancelled; never cleared once set. Asked between
    // steps and by the transfer's worker thread.
    virtual bool Cancelou() const = 0;
    // Ends the run: status 0 for every item and the end of the program. The
    // caller's code runs on until control returns to the event loop, so a
    // phase returns at once after calling it.
    virtual void CancelaAtualizacao() = 0;

    // The status line of the first page; Status shows its text at once.
    virtual void MostraStatus() = 0;
    virtual void OcultaStatus() = 0;
    virtual void Status(const QString& Texto) = 0;

    // The item's status changed: its rows show it at once.
    virtual void MostraItem(std::size_t Indice) = 0;
    // The item the phase works on now is pointed out on the page.
    virtual void ItemEmAndamento(std::size_t Indice) = 0;
    // The package in transfer (percent) and all packages together (bytes).
    virtual void ProgressoPacote(int Percentual) = 0;
    virtual void ProgressoGeral(qint64 Bytes, qint64 Total) = 0;
    // Where an extraction shows its progress.
    virtual QProgressBar* BarraExtracao() = 0;
    // A step of the installation that concerns the whole run rather than
    // one item shows its text on the installation page; empty hides it.
    virtual void EtapaInstalacao(const QString& Texto) = 0;

    // Automatic mode: the run decides instead of asking. Read at each decision.
    virtual bool Automatico() const = 0;
    // A question with the given buttons; with Espera (ms) the first button is
    // pressed when nobody answers in time. Answers the button's result.
    virtual int Confirma(const QString& Texto, const TMsgDlgButtons& Botoes, int Espera = -1) = 0;
    virtual void MostraErro(const QString& Texto) = 0;
    // The base-folder window, starting with Pasta; true when the person
    // confirmed, Pasta then holding the folder given.
    virtual bool PedePastaBase(QString& Pasta) = 0;
    // The revision window; true only when the person chose to go on.
    virtual bool ConfirmaRevisao(qint32 Instalada, qint32 Publicada) = 0;
    // The base folder the person gave last time, and the one given now.
    virtual QString LeBase() const = 0;
    virtual void GravaBase(const QString& Pasta) = 0;

protected:
    ~TContextoAtualizacao() = default;
};
