/*
 * Asks the server for the selected task's invoice and reduces the reply to a number or an error
 * message for the caller's completion. getInvoiceHTML makes one request and stores the invoice
 * text in the task; pollInvoice repeats it through a one-shot timer for as long as the answer is
 * 2. Only one timer is kept, and the destructor cancels it.
 */
#include "detail/InvoiceModel.h"

#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "model/TasksAssignedToDate.h"
#include "util/JsonRead.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Clock.h"

#include <QPointer>

namespace drovel {

InvoiceModel::InvoiceModel(QObject *parent) : QObject(parent) {}

InvoiceModel::~InvoiceModel()
{
    stopPolling();
}

void InvoiceModel::getInvoiceHTML(bool showLoader, Completion completion)
{
    Singleton &session = Singleton::shared();
    // The reply handler holds this task, so the text goes to the task that was asked about even if
    // another is selected meanwhile.
    const TaskPtr task = session.selectedTaskDetails;
    if (showLoader)
        ActivityIndicator::show();
    const QJsonObject parameters{{"access_token", session.getAccessToken()}, {"job_id", task ? task->jobId.value_or(0) : 0}};
    NetworkingHelper::shared().sendRequest(
        api::getExtras, parameters, QStringLiteral("POST"),
        [showLoader, completion, task](bool success, const QJsonObject &reply) {
            if (showLoader)
                ActivityIndicator::hide();
            const std::optional<qint64> status = json::wholeNumber(reply, QStringLiteral("status"));
            // Only a failure with status 0 or no status gives the message; one with status 404,
            // say, ends as 1 or 3.
            if (!success && status.value_or(0) == 0) {
                completion(json::text(reply, QStringLiteral("message")).value_or(QString()));
                return;
            }
            const QJsonObject data = json::object(reply, QStringLiteral("data")).value_or(QJsonObject());
            if (status == 200) {
                // A reply without this value counts as paid.
                if (json::wholeNumber(data, QStringLiteral("is_payment_complete")).value_or(1) == 0) {
                    completion(2);
                    return;
                }
                const QString html = json::text(data, QStringLiteral("invoice_html")).value_or(QString());
                if (task && !html.isEmpty()) {
                    task->invoiceHtml = html;
                    completion(0);
                    return;
                }
            }
            const bool pickupWithDelivery = task && task->jobType == 0 && task->deliveryJobId.value_or(0) >= 1;
            completion(pickupWithDelivery ? 3 : 1);
        },
        this);
}

// The next wait starts at the reply: with an interval of 5 and a reply that takes 2, requests
// start 7 apart. The answer 2 is not passed to completion.
void InvoiceModel::pollInvoice(double interval, Completion completion)
{
    stopPolling();
    getInvoiceHTML(false, [this, interval, completion](const Result &result) {
        if (std::holds_alternative<int>(result) && std::get<int>(result) == 2) {
            m_poll = kit::Timer::scheduled(interval, false, [self = QPointer<InvoiceModel>(this), interval, completion] {
                if (self)
                    self->pollInvoice(interval, completion);
            });
            return;
        }
        completion(result);
    });
}

void InvoiceModel::stopPolling()
{
    if (m_poll)
        m_poll->invalidate();
    m_poll.reset();
}

// False while a request is under way, since the timer is dropped before it is sent.
bool InvoiceModel::isPolling() const
{
    return m_poll && m_poll->isValid();
}

} // namespace drovel
