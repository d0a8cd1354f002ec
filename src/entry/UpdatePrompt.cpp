/*
 * Reads the popup object of a log-in reply into a plain value and builds an alert from that value.
 * The kind is settled first, and without one the title, text and link keep their empty defaults.
 * The link is checked once, while reading, so opening it later only has to see whether one is
 * there.
 */
#include "entry/UpdatePrompt.h"

#include "util/JsonRead.h"
#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"

namespace drovel {
namespace {
std::optional<QUrl> webAddress(const QJsonObject &popup)
{
    const auto text = json::text(popup, QStringLiteral("app_url"));
    if (!text)
        return std::nullopt;
    // Strict mode makes malformed text an invalid address instead of repairing it.
    // "example.com/app" still fails below, having neither scheme nor host.
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}
} // namespace

UpdatePrompt UpdatePrompt::fromPopup(const QJsonValue &value)
{
    UpdatePrompt prompt;
    // A value that is not an object becomes an empty one here, so null and a missing popup end as
    // no prompt.
    const QJsonObject popup = value.toObject();
    if (popup.isEmpty())
        return prompt;
    const QJsonValue isForce = popup.value(QStringLiteral("is_force"));
    // The text is compared exactly: "1" forces, while "0", "true" and even an empty text give the
    // optional prompt.
    if (isForce.isString())
        prompt.kind = isForce.toString() == u"1" ? Kind::forced : Kind::optional;
    else if (const auto whole = json::wholeNumber(popup, QStringLiteral("is_force")))
        prompt.kind = *whole == 1 ? Kind::forced : Kind::optional;
    else
        return prompt;
    prompt.title = json::text(popup, QStringLiteral("title")).value_or(QString());
    prompt.text = json::text(popup, QStringLiteral("text")).value_or(QString());
    prompt.appUrl = webAddress(popup);
    return prompt;
}

bool UpdatePrompt::openUpdateLink() const
{
    return appUrl && kit::Application::openURL(*appUrl);
}

kit::AlertController *UpdatePrompt::makeAlert(std::function<void()> onOk, std::function<void()> onCancel) const
{
    auto *alert = new kit::AlertController(title, text);
    // The action keeps its own copy, so the alert may outlive the prompt it was made from.
    const UpdatePrompt prompt = *this;
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal,
                                      [prompt, onOk = std::move(onOk)](const kit::AlertAction &) {
                                          // The result is ignored: onOk runs even when there was
                                          // no link to open.
                                          prompt.openUpdateLink();
                                          if (onOk)
                                              onOk();
                                      }));
    if (kind == Kind::optional)
        alert->addAction(kit::AlertAction(cancelText(), kit::AlertAction::Style::destructive,
                                          [onCancel = std::move(onCancel)](const kit::AlertAction &) {
                                              if (onCancel)
                                                  onCancel();
                                          }));
    return alert;
}

} // namespace drovel
