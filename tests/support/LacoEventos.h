#pragma once

#include <functional>

namespace suporte {

// Exit code of an event loop that nothing else asked to end.
inline constexpr int LacoNaoEncerrado = 42;

// Runs `acao` inside the application's event loop, then ends the loop with
// LacoNaoEncerrado once every event that `acao` left queued has run. Answers
// the loop's exit code: a program end that `acao` requested (even a queued
// one) ends the loop first with its own code.
int RodaNoLaco(const std::function<void()>& acao);

} // namespace suporte
