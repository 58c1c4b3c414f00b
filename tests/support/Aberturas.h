#pragma once

#include "platform/Descritor.h"

#include <QString>

namespace suporte {

// Counts how often a file is opened, by anyone, from now on: the kernel
// reports each open to an inotify watch, so the count needs no help from the
// code under test.
class Aberturas {
public:
    explicit Aberturas(const QString& arquivo);
    // The opens seen so far.
    int Contagem();

private:
    plataforma::Descritor FObservador;
    int FContagem = 0;
};

} // namespace suporte
