/*
 * Ties the table screen and six cell widgets to the names under which kit's storyboard and nib
 * registries know them.
 */
#include "fields/Scenes.h"

#include "fields/ChecklistCell.h"
#include "fields/CreateTaskCell.h"
#include "fields/CustomFieldsCell.h"
#include "fields/NotesCell.h"
#include "fields/TaskTableButton.h"
#include "fields/TaskTableCell.h"
#include "fields/TaskTableController.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::fields {

void registerScenes()
{
    kit::Storyboard::registerScene<TaskTableController>(TaskTableController::storyboardName, TaskTableController::identifier);
    // These names are plain literals, so renaming a class doesn't change them. The screen and
    // CreateTaskCell use constants of their own class instead, and a change there carries over.
    kit::Nib::registerNib<CustomFieldsCell>(QStringLiteral("CustomFieldsCell"));
    kit::Nib::registerNib<ChecklistCell>(QStringLiteral("ChecklistCell"));
    kit::Nib::registerNib<NotesCell>(QStringLiteral("NotesCell"));
    kit::Nib::registerNib<TaskTableButton>(QStringLiteral("TaskTableButton"));
    kit::Nib::registerNib<TaskTableCell>(QStringLiteral("TaskTableCell"));
    kit::Nib::registerNib<CreateTaskCell>(CreateTaskCell::identifier);
}

} // namespace drovel::fields
