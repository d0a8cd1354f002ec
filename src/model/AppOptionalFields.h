#pragma once
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace kit {
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace kit

namespace drovel {
namespace json {
class ObjectView;
}

class AppOptionalFields;
// Read-only: tasks share their empty rules, so a change puts a new rule in place of the old.
using AppOptionalFieldsPtr = std::shared_ptr<const AppOptionalFields>;

// One workflow rule of a task: which step or section the workflow offers or demands, and its setting.
class AppOptionalFields {
public:
    // An empty rule, as read from an empty object.
    AppOptionalFields() = default;
    explicit AppOptionalFields(const QJsonObject &json);
    explicit AppOptionalFields(const json::ObjectView &json);
    explicit AppOptionalFields(const kit::KeyedUnarchiver &coder);
    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("AppOptionalFields"); }
    AppOptionalFieldsPtr copy() const;
    bool operator==(const AppOptionalFields &) const = default;

    QString label;
    std::optional<bool> required = false;
    // 1 is on for the switch-like rules; a distance in metres for the radius rules.
    std::optional<qint64> value = 0;

private:
    template <typename Object>
    void read(const Object &json);
};

} // namespace drovel
