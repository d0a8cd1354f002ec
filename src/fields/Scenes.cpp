#include "fields/Scenes.h"

#include "fields/ChecklistCell.h"
#include "fields/CustomFieldsCell.h"
#include "fields/NotesCell.h"

#include "kit/ui/Nib.h"

namespace drovel::fields {

void registerScenes()
{
    kit::Nib::registerNib<CustomFieldsCell>(QStringLiteral("CustomFieldsCell"));
    kit::Nib::registerNib<ChecklistCell>(QStringLiteral("ChecklistCell"));
    kit::Nib::registerNib<NotesCell>(QStringLiteral("NotesCell"));
}

} // namespace drovel::fields
