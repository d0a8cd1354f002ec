#pragma once
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <optional>

namespace kit {

// A bundle of read-only resources: Info values, images, strings tables per language.
// The framework's bundle lives in the Qt resources under ":/drovel".
class Bundle {
public:
    static constexpr const char *frameworkIdentifier = "product.ferrowisk.Drovel";

    explicit Bundle(QString root);
    // The bundle with this identifier, or null when none is known.
    static std::shared_ptr<Bundle> withIdentifier(const QString &identifier);
    static std::shared_ptr<Bundle> framework();

    const QString &root() const { return m_root; }
    // The Info dictionary (Info.json); empty when the bundle has none.
    QVariantMap info() const;
    QVariant infoValue(const QString &key) const;
    // Path of a resource file by name and extension, or empty.
    QString path(const QString &name, const QString &extension = {}) const;
    // An image by name: png, jpg or svg, with or without the extension given.
    QImage image(const QString &name) const;
    // The strings table of a language (strings/<language>.json), empty when there is none.
    const QHash<QString, QString> &stringsTable(const QString &language) const;

private:
    QString m_root;
    mutable std::mutex m_mutex;
    mutable std::optional<QVariantMap> m_info;
    mutable QHash<QString, std::shared_ptr<QHash<QString, QString>>> m_tables;
    mutable QHash<QString, QImage> m_images;
};

} // namespace kit
