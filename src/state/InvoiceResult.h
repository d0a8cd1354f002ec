#pragma once
#include <QString>

#include <optional>

namespace drovel {

// How asking for the open task's invoice ended. The first four are numbered 0 to 3 in this order.
class InvoiceResult {
public:
    enum Kind { invoiceReady = 0, noInvoice = 1, paymentPending = 2, pickupWithDelivery = 3, failure = 4 };

    InvoiceResult(Kind kind) : m_kind(kind) {}
    static InvoiceResult failed(const QString &message)
    {
        InvoiceResult r(failure);
        r.m_message = message;
        return r;
    }

    Kind kind() const { return m_kind; }
    // The failed request's message; empty for the other kinds.
    const QString &message() const { return m_message; }
    bool operator==(const InvoiceResult &other) const = default;

private:
    Kind m_kind;
    QString m_message;
};

} // namespace drovel
