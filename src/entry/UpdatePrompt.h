#pragma once
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace kit {
class AlertController;
}

namespace drovel {

// The app-update prompt a log-in reply may carry ("popup": "title", "text", "app_url", "is_force").
class UpdatePrompt {
public:
    enum class Kind {
        none,     // no popup, an empty one, or "is_force" neither text nor a whole number
        forced,   // "is_force" "1" or 1: the log-in stops at the prompt
        optional, // any other text or whole number: "Cancel" goes on with the log-in
    };

    static UpdatePrompt fromPopup(const QJsonValue &popup);

    Kind kind = Kind::none;
    QString title;
    QString text;
    // Only a valid http or https address: anything else is never opened.
    std::optional<QUrl> appUrl;

    // Opens appUrl; false when there is none.
    bool openUpdateLink() const;
    // The alert: "OK" opens the link and then runs onOk; the optional prompt adds "Cancel"
    // (destructive), which runs onCancel. The caller presents it.
    kit::AlertController *makeAlert(std::function<void()> onOk, std::function<void()> onCancel = {}) const;
};

} // namespace drovel
