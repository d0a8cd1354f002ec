#pragma once
#include <QString>

namespace drovel::uploadState {

// The words a custom field's `fleetData` takes while its files are on their way, going, or kept for
// the sync ("delete" also marks a kept removal's row, "DocExist" the field's `data` with documents).
// The task's fields and the sign-up template's read and write the same words.
inline const QString uploading = QStringLiteral("Uploading");
inline const QString docUploading = QStringLiteral("Doc Uploading");
inline const QString deleting = QStringLiteral("Deleting");
inline const QString docDeleting = QStringLiteral("Doc Deleting");
inline const QString imageAdded = QStringLiteral("ImageAdded");
inline const QString docAdded = QStringLiteral("DocAdded");
inline const QString audioAdded = QStringLiteral("AudioAdded");
inline const QString removal = QStringLiteral("delete");
inline const QString docExists = QStringLiteral("DocExist");

} // namespace drovel::uploadState
