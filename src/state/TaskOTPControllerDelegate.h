#pragma once
#include "model/TasksAssignedToDate.h"

namespace drovel {

// What the task's one-time-code screen tells the screen that opened it.
class TaskOTPControllerDelegate {
public:
    virtual ~TaskOTPControllerDelegate() = default;
    virtual void otpVerified() = 0;
    virtual void otpCancelled() = 0;
};

// What the opener sets on the one-time-code screen (storyboard "Home", "TaskOTPController").
class TaskOTPScreen {
public:
    virtual ~TaskOTPScreen() = default;
    virtual void setSelectedJob(const TaskPtr &task) = 0;
    virtual void setOTPDelegate(TaskOTPControllerDelegate *delegate) = 0;
};

} // namespace drovel
