/*
 * Gives the earnings screens their empty-list label and a first check of replies, which shows the
 * message of a failed request itself and hands back an answer to judge only when the request came
 * back.
 */
#include "earnings/EarningsAlerts.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QLabel>

namespace drovel {

QLabel *makeNoDataLabel(QWidget *parent)
{
    auto *label = new QLabel(noDataFoundRunText(), parent);
    label->setObjectName(QStringLiteral("noDataLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(label, Qt::darkGray);
    return label;
}

// An answer here means only that the request succeeded; the caller still has to test it for a lost
// session or a refusal.
std::optional<EarningsAnswer> answerElseShowError(bool success, const QJsonObject &reply)
{
    const QString message = json::stringFromAny(reply.value(replyKey::message));
    if (!success) {
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return std::nullopt;
    }
    return EarningsAnswer{ActionAnswer::read(success, reply), message};
}

} // namespace drovel
