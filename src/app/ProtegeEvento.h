#pragma once

#include <functional>

// Runs the handler of a click or a key. An error that the handler does not
// catch ends only that event: its message is shown in the error dialog and
// the window stays as it is.
void ProtegeEvento(const std::function<void()>& Acao);
