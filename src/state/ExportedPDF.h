#pragma once
#include <QString>

namespace drovel {

// Copies a downloaded task PDF to its place in the agent's folders, whole or not at all (an older
// file of the name stays until the new one is complete); false when it could not be written.
bool storeExportedPDF(const QString &downloadedPath, const QString &path);

} // namespace drovel
