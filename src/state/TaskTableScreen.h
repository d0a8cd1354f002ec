#pragma once
#include <QtGlobal>
#include <functional>
#include <optional>

namespace drovel {

// How a screen opens the editor of a "Table" custom field (storyboard "Home", identifier
// "TaskTableController") for the selected task without knowing the editor's class.
class TaskTableScreen {
public:
    virtual ~TaskTableScreen() = default;
    // fieldIndex: the field in the task's custom fields; readOnly: the task is finished; reload:
    // called after an edit of the table was accepted or stored.
    virtual void showTableField(int fieldIndex, qint64 jobId, std::optional<qint64> jobStatus,
                                std::optional<qint64> arrivedValue, bool readOnly, std::function<void()> reload) = 0;
};

} // namespace drovel
