#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace compactacao {

// The components of an entry's stored name, for writing it below the
// destination. Both "/" and "\" separate (archives made on Windows use
// either); empty and "." components are dropped. Nothing when the name could
// leave the destination: absolute, a drive ("C:"), or any ".." component.
std::optional<QStringList> ComponentesSeguros(const QString& Nome);

} // namespace compactacao
