#pragma once

class TFormConfigConnections;

namespace suporte {

// The connection manager among the shown windows; nothing when it is not open.
TFormConfigConnections* GerenciadorAberto();

} // namespace suporte
