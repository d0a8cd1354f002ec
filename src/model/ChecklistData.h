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

class ChecklistData;
using ChecklistDataPtr = std::shared_ptr<ChecklistData>;

// One item of a checklist custom field.
class ChecklistData {
public:
    static ChecklistDataPtr initFromJson(const QJsonObject &json);
    explicit ChecklistData(const QJsonObject &json);
    explicit ChecklistData(const kit::KeyedUnarchiver &coder);
    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("ChecklistData"); }
    ChecklistDataPtr copy() const;

    std::optional<bool> check = false;
    std::optional<qint64> check_id = 0;
    std::optional<QString> value = QString();
    // A change of this item is being sent.
    std::optional<bool> uploading = false;
};

} // namespace drovel
