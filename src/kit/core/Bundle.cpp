/*
 * Finds resources under m_root and loads them on first use. The Info values, strings tables and
 * images are kept for the bundle's lifetime in mutable caches guarded by m_mutex, and failed
 * lookups are kept too, so a missing file is not read again for them. path() takes no lock and
 * searches afresh on each call.
 */
#include "kit/core/Bundle.h"

#include "kit/core/LocalFiles.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kit {
namespace {
// Far beyond the bundle's largest text, which is read whole.
constexpr qint64 kLargestText = 64 * 1024 * 1024;
} // namespace

Bundle::Bundle(QString root) : m_root(std::move(root)) {}

std::shared_ptr<Bundle> Bundle::withIdentifier(const QString &identifier)
{
    if (identifier == QLatin1String(frameworkIdentifier))
        return framework();
    return nullptr;
}

std::shared_ptr<Bundle> Bundle::framework()
{
    static const auto bundle = std::make_shared<Bundle>(QStringLiteral(":/drovel"));
    return bundle;
}

QVariantMap Bundle::info() const
{
    std::lock_guard lock(m_mutex);
    if (!m_info) {
        QVariantMap values;
        if (const std::optional<QByteArray> json = LocalFiles::readOutside(m_root + QStringLiteral("/Info.json"), kLargestText))
            values = QJsonDocument::fromJson(*json).object().toVariantMap();
        m_info = values;
    }
    return *m_info;
}

QVariant Bundle::infoValue(const QString &key) const
{
    return info().value(key);
}

QString Bundle::path(const QString &name, const QString &extension) const
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return {};
    const QString file = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    // The first existing file wins: "pin" with "png" is tried as /pin.png, then /images/pin.png,
    // then /strings/pin.png under the root.
    for (const QString &dir : {QStringLiteral(""), QStringLiteral("/images"), QStringLiteral("/strings")}) {
        const QString candidate = m_root + dir + QLatin1Char('/') + file;
        if (LocalFiles::inspectOutside(candidate).kind == LocalFiles::Outside::Kind::file)
            return candidate;
    }
    return {};
}

QImage Bundle::image(const QString &name) const
{
    if (name.isEmpty())
        return {};
    // The bundle never changes: each image is decoded once (a day's map asks for its markers a
    // thousand times), and copies share the pixels.
    {
        // The lock covers only the lookup, not the decoding, so a slow image does not hold up
        // other threads. Two threads may then decode the same new name, and the later insert
        // simply replaces the earlier one.
        std::lock_guard lock(m_mutex);
        if (const auto it = m_images.constFind(name); it != m_images.constEnd())
            return *it;
    }
    QImage image;
    if (const QString p = path(name); !p.isEmpty()) {
        image = LocalFiles::imageOutside(p);
    } else {
        // Without a match for the name as given, the extensions are tried in this order, so a png
        // hides an svg of the same name.
        for (const char *ext : {"png", "jpg", "svg"}) {
            if (const QString p = path(name, QString::fromLatin1(ext)); !p.isEmpty()) {
                image = LocalFiles::imageOutside(p);
                break;
            }
        }
    }
    std::lock_guard lock(m_mutex);
    // A null image is stored as well, which spares an unknown name the search next time.
    m_images.insert(name, image);
    return image;
}

const QHash<QString, QString> &Bundle::stringsTable(const QString &language) const
{
    std::lock_guard lock(m_mutex);
    // A null slot means the language was never asked for, an empty table that it has no strings.
    // Tables sit behind shared pointers so that the reference returned stays valid when m_tables
    // grows and moves its entries; a filled table is not changed again.
    auto &slot = m_tables[language];
    if (!slot) {
        slot = std::make_shared<QHash<QString, QString>>();
        const std::optional<QByteArray> json = language.contains(QLatin1Char('/'))
            ? std::nullopt
            : LocalFiles::readOutside(m_root + QStringLiteral("/strings/") + language + QStringLiteral(".json"), kLargestText);
        if (json) {
            const QJsonObject o = QJsonDocument::fromJson(*json).object();
            for (auto it = o.begin(); it != o.end(); ++it)
                if (it->isString())
                    slot->insert(it.key(), it->toString());
        }
    }
    return *slot;
}

} // namespace kit
