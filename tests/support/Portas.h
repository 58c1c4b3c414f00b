#pragma once

namespace suporte {

// A TCP port of 127.0.0.1 that nobody listens on right now, for a server the
// test starts; raises std::runtime_error when there is none.
int PortaLivre();
// Whether something accepts connections on that port of 127.0.0.1.
bool PortaAtende(int Porta);

} // namespace suporte
