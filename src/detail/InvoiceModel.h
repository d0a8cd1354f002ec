#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <variant>

namespace kit {
class Timer;
}

namespace drovel {

// Loads the open task's invoice ("get_extras"). Made as a child of the detail screen: once the
// screen closes, no reply and no further poll reaches it.
class InvoiceModel : public QObject {
    Q_OBJECT
public:
    // 0 invoice text stored in the task, 1 no invoice (3 for a pickup with a delivery), 2 payment
    // not complete; or the failed request's message.
    using Result = std::variant<int, QString>;
    using Completion = std::function<void(const Result &)>;

    explicit InvoiceModel(QObject *parent = nullptr);
    ~InvoiceModel() override;

    void getInvoiceHTML(bool showLoader, Completion completion);
    // Asks again every interval while the payment is not complete; the first other result ends it.
    void pollInvoice(double interval, Completion completion);
    void stopPolling();
    bool isPolling() const;

private:
    std::shared_ptr<kit::Timer> m_poll;
};

} // namespace drovel
