/*
 * Asks the platform for the selected task's invoice and turns the reply into one result, or into
 * none. The reply goes through resultOf, which also writes the invoice into the task; the settled
 * callback then gets the result, and after it the completion, if the model still exists. Polling
 * builds on this single request: a pending payment sets a timer that starts the next one.
 */
#include "widgets/InvoiceModel.h"

#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "model/TasksAssignedToDate.h"
#include "util/JsonRead.h"

#include "kit/core/Clock.h"
#include "kit/core/IntegerConversion.h"

#include <QPointer>
#include <QRegularExpression>

namespace drovel {

InvoiceModel::InvoiceModel(QObject *parent) : QObject(parent) {}

InvoiceModel::~InvoiceModel()
{
    stopPolling();
}

// The first key wins whenever it is present, even with null, and null counts as complete whatever
// the second key holds.
bool InvoiceModel::isPaymentComplete(const QJsonObject &data)
{
    // The platform names it "paymentComplete"; its current replies say "is_payment_complete".
    const QJsonValue value = data.contains(QStringLiteral("paymentComplete")) ? data.value(QStringLiteral("paymentComplete"))
                                                                             : data.value(QStringLiteral("is_payment_complete"));
    if (value.isDouble())
        return kit::truncatedInteger(value.toDouble()) == 1;
    if (value.isString()) {
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = value.toString();
        // The text "0" holds the invoice back, while "1" and "paid" let it go. Digits too long for
        // 64 bits fail the conversion below and count as complete too.
        if (!wholeNumber.match(text).hasMatch())
            return true;
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        return !ok || number == 1;
    }
    return true;
}

std::optional<InvoiceResult> InvoiceModel::resultOf(bool answered, const QJsonObject &reply, const TaskPtr &task)
{
    const ActionAnswer answer = ActionAnswer::read(answered, reply);
    // No answer from the platform at all (including the local one without a network).
    if (answer.kind == ActionAnswer::Kind::unanswered)
        return InvoiceResult::failed(answer.message);
    const std::optional<QJsonObject> data = json::object(reply, QStringLiteral("data"));
    if (answered && !data)
        return std::nullopt;
    if (answer.accepted() && data) {
        // Checked before the invoice is read, so a pending payment leaves the task's stored
        // invoice untouched.
        if (!isPaymentComplete(*data))
            return InvoiceResult::paymentPending;
        const QJsonValue html = data->value(QStringLiteral("invoice_html"));
        if (html.isString()) {
            if (task)
                task->invoiceHtml = html.toString();
            // An empty invoice is still stored in the task, but falls through to the results
            // below.
            if (!html.toString().isEmpty())
                return InvoiceResult::invoiceReady;
        }
    }
    // A missing delivery id counts as 0 and gives noInvoice, as does a missing task.
    const bool pickupWithDelivery = task && task->jobType == 0 && task->deliveryJobId.value_or(0) >= 1;
    return pickupWithDelivery ? InvoiceResult::pickupWithDelivery : InvoiceResult::noInvoice;
}

void InvoiceModel::getInvoiceHTML(bool showLoader, Completion completion, Completion settled)
{
    Singleton &session = Singleton::shared();
    const TaskPtr task = session.selectedTaskDetails;
    // Without a selected task or its id nothing is sent and neither callback runs.
    if (!task || !task->jobId)
        return;
    Ask ask;
    if (showLoader)
        ask.showingOverlay();
    const QJsonObject parameters{{"access_token", session.getAccessToken()}, {"job_id", QString::number(*task->jobId)}};
    // The task's invoice and what the asker keeps beyond itself settle whoever asked;
    // only the completion is the asker's.
    NetworkingHelper::shared().sendRequest(
        api::getExtras, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [task, settled](bool success, const QJsonObject &reply) {
                const std::optional<InvoiceResult> result = resultOf(success, reply, task);
                if (result && settled)
                    settled(*result);
                return result;
            },
            [completion](InvoiceModel &, const std::optional<InvoiceResult> &result, bool, const QJsonObject &) {
                // Unlike settled, the completion is called without a check for emptiness, so
                // callers must pass a function.
                if (result)
                    completion(*result);
            }),
        ask);
}

void InvoiceModel::pollInvoice(double interval, Completion completion)
{
    // Ends the wait left by an earlier call, so its timer cannot start a second chain.
    stopPolling();
    getInvoiceHTML(false, [this, interval, completion](const Result &result) {
        // The timer fires once and is set only after a reply, so a slow answer delays the next
        // request instead of overlapping it. The pending result is not passed on.
        if (result.kind() == InvoiceResult::paymentPending) {
            // Asked again only in the session that began the wait.
            m_poll = kit::Timer::scheduled(interval, false, [self = QPointer<InvoiceModel>(this), interval, completion,
                                                             session = SessionEpoch::Mark()] {
                if (self && session.holds())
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

bool InvoiceModel::isPolling() const
{
    // False while a polled request is under way, since pollInvoice drops the timer before it asks.
    return m_poll && m_poll->isValid();
}

} // namespace drovel
