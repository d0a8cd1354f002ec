#include "home/HomeBaseController.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/Application.h"
#include "kit/location/LocationManager.h"
#include "kit/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

namespace drovel {

namespace {

// Where support mail goes when the platform names no address of its own.
const QString builtInSupportAddress = QStringLiteral("support@drovel.app");
const QString supportMailSubject = QStringLiteral("Support Request");

// One plain address: a reply that slips in a second recipient or a header gets the built-in one.
bool isSingleAddress(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"));
    return pattern.match(address).hasMatch();
}

bool namesASecret(const QString &key)
{
    const QString name = key.toLower();
    return name.contains(QLatin1String("token")) || name.contains(QLatin1String("secret"))
           || name.contains(QLatin1String("password"));
}

// The payload without the values of keys that name a token, a secret or a password, at any depth.
QJsonValue withoutSecrets(const QJsonValue &value)
{
    if (value.isObject()) {
        QJsonObject kept;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!namesASecret(it.key()))
                kept.insert(it.key(), withoutSecrets(it.value()));
        return kept;
    }
    if (value.isArray()) {
        QJsonArray kept;
        for (const QJsonValue &element : value.toArray())
            kept.append(withoutSecrets(element));
        return kept;
    }
    return value;
}

QString textForm(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isString())
        return value.toString();
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The last push as the mail quotes it; "nil" when none is stored.
QString storedPushText()
{
    const QVariant stored = kit::UserDefaults::standard().object(keys::notificationData);
    if (!stored.isValid())
        return QStringLiteral("nil");
    return textForm(withoutSecrets(QJsonValue::fromVariant(stored)));
}

QString decimal(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString supportMailBody()
{
    const FleetInfoDetails *agent = Singleton::shared().fleetDetails.get();
    const QString fleetId = agent && agent->fleetId ? QString::number(agent->fleetId.value()) : QStringLiteral("unknown");
    const std::optional<kit::Location> fix = kit::LocationManager::shared().location();
    return QStringLiteral("Agent ID: ") + fleetId
           + QStringLiteral("\n iOS App Version: ") + Singleton::shared().frameworkVersion()
           + QStringLiteral("\n Current Location: ")
           + (fix && fix->isValid() ? decimal(fix->coordinate.latitude()) + QLatin1Char(' ') + decimal(fix->coordinate.longitude())
                                    : QStringLiteral("unknown"))
           + QStringLiteral("\n\n json \n ") + storedPushText();
}

// Subject and body are encoded whole, so nothing in them can end the value and add a recipient
// or a header of its own.
QUrl supportMailLink(const QString &recipient, const QString &subject, const QString &body)
{
    const QByteArray link = "mailto:" + QUrl::toPercentEncoding(recipient, "@") + "?subject="
                            + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

} // namespace

void HomeBaseController::requestSupportEmail()
{
    logMenuEvent(QStringLiteral("task_list_action_icon_support"));
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}};
    if (const FleetInfoDetails *agent = Singleton::shared().fleetDetails.get(); agent && agent->fleetId)
        parameters.insert(QStringLiteral("fleet_id"), *agent->fleetId);
    // The mail is the home's.
    NetworkingHelper::shared().sendRequest(
        api::getSupportEmail, parameters, http::post,
        [this](bool success, const QJsonObject &reply) { onSupportEmailResponse(success, reply); },
        Ask(this).showingOverlay());
}

void HomeBaseController::onSupportEmailResponse(bool success, const QJsonObject &reply)
{
    const QJsonValue email = success ? json::object(reply, replyKey::data).value_or(QJsonObject()).value(QStringLiteral("email"))
                                     : QJsonValue();
    const QString address = email.toString().trimmed();
    composeSupportMail(email.isString() && isSingleAddress(address) ? address : builtInSupportAddress);
}

// The mail goes to the device's mail application as a mailto: link; that it can open one stands
// for "can send mail".
void HomeBaseController::composeSupportMail(const QString &recipient)
{
    if (!kit::Application::canOpenURL(QUrl(QStringLiteral("mailto:")))) {
        Singleton::shared().showErrorMessage(notSupportEmailText(), ERROR_TYPE::message);
        return;
    }
    kit::Application::openURL(supportMailLink(recipient, supportMailSubject, supportMailBody()));
    hideMenuViewAfter(menuCloseDelay);
}

} // namespace drovel
