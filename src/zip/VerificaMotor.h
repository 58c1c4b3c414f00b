#pragma once

namespace compactacao {

// Makes sure the ZIP engine linked into the program works: a small archive
// is written with a password and read back in memory, once per process.
// Raises EOrvErro with the engine's reason when it does not.
void VerificaMotor();

} // namespace compactacao
