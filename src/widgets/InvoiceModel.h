#pragma once
#include "model/TasksAssignedToDate.h"
#include "state/InvoiceResult.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace kit {
class Timer;
}

namespace drovel {

// Loads the open task's invoice ("get_extras"). Made as a child of the detail screen: once the
// screen closes, no reply and no further poll reaches it.
class InvoiceModel : public QObject {
    Q_OBJECT
public:
    using Result = InvoiceResult;
    using Completion = std::function<void(const InvoiceResult &)>;

    explicit InvoiceModel(QObject *parent = nullptr);
    ~InvoiceModel() override;

    // Asks for the invoice of the task selected now, which the answer lands on whatever is selected
    // by then. `settled` runs with the result whatever becomes of the asker; the completion only while
    // this model (the asker's) is there. Both run on the main thread at most once (never for an
    // answer without "data"). Overridable for tests and other screens.
    virtual void getInvoiceHTML(bool showLoader, Completion completion, Completion settled = {});
    // Whether "data" lets the invoice go: only a number, or numeric text, other than 1 holds it back.
    static bool isPaymentComplete(const QJsonObject &data);
    // What an answer of "get_extras" for the task means (the task takes the invoice it holds);
    // absent when it calls for no completion.
    static std::optional<InvoiceResult> resultOf(bool answered, const QJsonObject &reply, const TaskPtr &task);
    // Asks again every interval while the payment is not complete; the first other result ends it.
    void pollInvoice(double interval, Completion completion);
    void stopPolling();
    bool isPolling() const;

private:
    std::shared_ptr<kit::Timer> m_poll;
};

} // namespace drovel
