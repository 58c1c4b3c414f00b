#pragma once

#include <QString>

namespace plataforma {

// Deletes a folder with everything below it. A symbolic link is removed,
// never followed, also when the folder itself is one. Entries the user may
// not delete because a folder is read-only are deleted after that folder is
// made writable. A mount point, inside the tree or at its top, is emptied
// and kept. However deep the tree, a few descriptors are open at a time.
// The first failure raises EInOutError with the system's message and the
// path it concerns; what was deleted before it stays deleted.
void ApagaArvore(const QString& pasta);

} // namespace plataforma
