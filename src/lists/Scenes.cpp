/*
 * Ties the names used to look up task-list nibs and screens to their C++ classes; registerScenes
 * has to run before one of these names is looked up.
 */
#include "lists/Scenes.h"

#include "lists/NewTaskCell.h"
#include "lists/NewTaskCellLikeJD.h"
#include "lists/NewTasksController.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::lists {

void registerScenes()
{
    kit::Nib::registerNib<NewTaskCell>(QStringLiteral("NewTaskCell"));
    kit::Nib::registerNib<NewTaskCellLikeJD>(QStringLiteral("NewTaskCellLikeJD"));
    kit::Storyboard::registerScene<NewTasksController>(QStringLiteral("Home"), QStringLiteral("NewTasksController"));
}

} // namespace drovel::lists
