#pragma once
#include "model/TasksAssignedToDate.h"

namespace kit {
class ViewController;
}

namespace drovel {

class TaskOTPControllerDelegate;

// The task's one-time-code pop-up (storyboard "Home"), set for the task and reporting to `delegate`,
// for the screen to present over itself; null without the scene.
kit::ViewController *makeTaskOTPPopup(const TaskPtr &task, TaskOTPControllerDelegate *delegate);

} // namespace drovel
