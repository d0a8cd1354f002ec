/*
 * Instantiates the pop-up from its storyboard and gives it the task and delegate before the caller
 * presents it.
 */
#include "widgets/TaskOTPPopup.h"

#include "state/TaskOTPControllerDelegate.h"

#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

namespace drovel {

kit::ViewController *makeTaskOTPPopup(const TaskPtr &task, TaskOTPControllerDelegate *delegate)
{
    const QString identifier = QStringLiteral("TaskOTPController");
    const kit::Storyboard home(QStringLiteral("Home"));
    kit::ViewController *popup = home.hasScene(identifier) ? home.instantiateViewController(identifier) : nullptr;
    auto *screen = dynamic_cast<TaskOTPScreen *>(popup);
    // A missing scene and one that is not a TaskOTPScreen both end here; deleting a null pointer
    // does nothing.
    if (!screen) {
        delete popup;
        return nullptr;
    }
    screen->setSelectedJob(task);
    screen->setOTPDelegate(delegate);
    popup->setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
    return popup;
}

} // namespace drovel
