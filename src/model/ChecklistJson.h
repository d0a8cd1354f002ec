#pragma once
#include "model/ChecklistData.h"

#include <QList>
#include <QString>

namespace drovel {

// A checklist field's value as the platform keeps it: each item's "check", "id" and "value".
QString checklistJsonText(const QList<ChecklistDataPtr> &items);

} // namespace drovel
