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

class Caption;
using CaptionPtr = std::shared_ptr<Caption>;

// The caption of one image: its address and its text.
class Caption {
public:
    explicit Caption(const QJsonObject &json);
    explicit Caption(const kit::KeyedUnarchiver &coder);
    void encode(kit::KeyedArchiver &coder) const;
    static QString archiveClass() { return QStringLiteral("Caption"); }
    // A new caption with the same address and text.
    CaptionPtr copy() const;

    std::optional<QString> image_url = QString();
    std::optional<QString> caption_data = QString();
};

} // namespace drovel
