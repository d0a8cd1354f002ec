#pragma once
#include <QString>
#include <optional>

namespace drovel {

// What the task's invoice screen tells the screen that opened it.
class InvoiceControllerDelegate {
public:
    virtual ~InvoiceControllerDelegate() = default;
    virtual void invoiceControllerDidClose() = 0;
};

// What the detail screen sets on the invoice screen (storyboard "Home", "InvoiceController").
class InvoiceScreen {
public:
    virtual ~InvoiceScreen() = default;
    virtual void setInvoice(std::optional<qint64> jobId, const QString &htmlString) = 0;
    virtual void setInvoiceDelegate(InvoiceControllerDelegate *delegate) = 0;
};

} // namespace drovel
