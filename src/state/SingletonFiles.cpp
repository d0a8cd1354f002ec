#include "state/AgentFiles.h"
#include "state/FleetInfoDetails.h"
#include "state/Logging.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"
#include "util/ImageCache.h"
#include "util/Texts.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/UserDefaults.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <unicode/uchar.h>

namespace drovel {
namespace {
constexpr int kMaxFileNameBytes = 255;

kit::UserDefaults &defaults()
{
    return kit::UserDefaults::standard();
}

QString documentsFolder(const QString &name)
{
    const QString folder = kit::Paths::documents() + QLatin1Char('/') + name;
    // Owner-only: they hold the agent's images, recordings and files waiting for upload.
    if (!kit::LocalFiles::makeFolder(folder))
        qCDebug(lcState).noquote() << "Could not create the folder" << folder;
    return folder;
}

// The shortest text that reads back as the same number, always with a decimal point or exponent.
QString coordinateText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

QString pair(double latitude, double longitude)
{
    return coordinateText(latitude) + QLatin1Char(',') + coordinateText(longitude);
}

// Shortens the name's stem until the whole name fits a file system's limit.
QString fitted(QString name)
{
    if (name.toUtf8().size() <= kMaxFileNameBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot > 0 ? name.mid(dot) : QString();
    if (extension.toUtf8().size() > 16)
        extension.clear();
    QString stem = dot > 0 ? name.left(dot) : name;
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > kMaxFileNameBytes)
        stem.chop(stem.size() > 1 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    return stem + extension;
}

// What a name must not hold unseen: controls, line or paragraph breaks, format characters (the
// direction marks that show "cod.exe" as "exe.doc") and every other character a text is drawn
// without (zero-width joiners and spaces, soft hyphens, variation selectors, Hangul fillers).
bool isInvisible(char32_t c)
{
    if (u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}
} // namespace

QString Singleton::safeFileName(const QString &name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    // By code point: a format character may lie beyond the first plane (the tag characters).
    for (const char32_t c : name.toUcs4()) {
        if (c == U'/' || c == U'\\')
            cleaned += QLatin1Char('_');
        else if (!isInvisible(c))
            cleaned += QString::fromUcs4(&c, 1);
    }
    cleaned = fitted(cleaned.trimmed());
    const bool onlyDots = !cleaned.isEmpty() && cleaned.count(QLatin1Char('.')) == cleaned.size();
    if (cleaned.isEmpty() || onlyDots)
        return QStringLiteral("file-") +
               QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    return cleaned;
}

QString Singleton::imageFilePath(const QString &fileName)
{
    return documentsFolder(QStringLiteral("Image")) + QLatin1Char('/') + safeFileName(fileName);
}

QString Singleton::agentFilePath(const QString &fileName)
{
    return documentsFolder(QStringLiteral("DrovelAgent")) + QLatin1Char('/') + safeFileName(fileName);
}

QString Singleton::agentFolderPath()
{
    return QFileInfo(documentsFolder(QStringLiteral("DrovelAgent"))).absoluteFilePath();
}

QString Singleton::attachmentFileName(qint64 jobId, qsizetype fieldIndex, std::optional<qsizetype> itemIndex,
                                      const QString &extension)
{
    QString name = QString::number(jobId) + QLatin1Char('_') + QString::number(fieldIndex);
    if (itemIndex)
        name += QLatin1Char('_') + QString::number(*itemIndex);
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return safeFileName(name);
}

QString Singleton::extensionFromAddress(const QString &address)
{
    const QString path = QUrl(address).path();
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = int(last.lastIndexOf(QLatin1Char('.')));
    if (dot < 0)
        return QString();
    const QString extension = last.mid(dot + 1);
    if (extension.isEmpty() || extension.size() > 8)
        return QString();
    for (const QChar c : extension)
        if (!(c.isDigit() || (c.unicode() < 128 && c.isLetter())))
            return QString();
    return extension;
}

QString Singleton::saveImageAsJPEG(const QString &fileName, const QImage &image)
{
    const QString name = safeFileName(fileName);
    const QString path = imageFilePath(name);
    QByteArray data;
    if (!image.isNull()) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(10);
        if (!writer.write(image))
            data.clear();
    }
    AgentFiles::writeIn(path, [&](kit::PrivateFolder &folder, const QString &file) {
        // A link planted at the name goes with the old file, never what it names.
        if (folder.entry(file) != kit::PrivateFolder::Entry::missing) {
            if (!folder.remove(file))
                return false;
            auto &cache = ImageCache::shared();
            cache.removeObject(fileName);
            cache.removeObject(name);
        }
        return data.isEmpty() || folder.write(file, data);
    });
    return name;
}

void Singleton::deleteImageFile(const QString &fileName)
{
    Auxillary::removeFile(imageFilePath(fileName));
}

QString Singleton::navigationAppName()
{
    if (defaults().kind(keys::navigationMap) != kit::UserDefaults::Kind::Integer)
        return googleMapText();
    switch (defaults().integer(keys::navigationMap)) {
    case 0: return googleMapText();
    case 1: return wazeText();
    default: return appleMapText();
    }
}

QString Singleton::directionsMode() const
{
    const QString type = fleetDetails ? fleetDetails->transportType.value_or(QString()) : QString();
    if (type == QLatin1String("3"))
        return QStringLiteral("bicycling");
    if (type == QLatin1String("5"))
        return QStringLiteral("walking");
    return QStringLiteral("driving");
}

QString Singleton::navigationURLString(const QString &mode, double latitude, double longitude)
{
    const bool waze = defaults().kind(keys::navigationMap) == kit::UserDefaults::Kind::Integer &&
                      defaults().integer(keys::navigationMap) != 0;
    if (waze)
        return QStringLiteral("waze://?ll=") + pair(latitude, longitude) + QStringLiteral("&navigate=yes");
    return QStringLiteral("comgooglemaps://?daddr=") + pair(latitude, longitude) + QStringLiteral("&directionsmode=") +
           mode;
}

QString Singleton::webDirectionsURLString(double fromLatitude, double fromLongitude, double toLatitude,
                                          double toLongitude, const QString &mode)
{
    return ServerSettings::webMapDirectionsAddress() + QStringLiteral("?saddr=") + pair(fromLatitude, fromLongitude) + QStringLiteral("&daddr=") +
           pair(toLatitude, toLongitude) + QStringLiteral("&mode=") + mode;
}

std::optional<QString> Singleton::telURLString(const QString &phone)
{
    // Only what a phone number has, its visual separators included, so a crafted number can
    // neither dial more nor open anything else.
    QString number;
    for (const QChar c : phone) {
        if (c.isDigit())
            number += QChar(u'0' + c.digitValue());
        else if (QStringView(u"+*#,-.()").contains(c))
            number += c;
    }
    if (number.isEmpty())
        return std::nullopt;
    // "tel:" and the number, never "tel://": after "//" the number is read as a host, and one of
    // digits is rewritten as an IP address ("5550101" would dial "0.84.176.21").
    return QStringLiteral("tel:") + number;
}

std::optional<QUrl> Singleton::telURL(const QString &phone)
{
    const std::optional<QString> link = telURLString(phone);
    if (!link)
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(link->mid(4), QUrl::DecodedMode); // "#" stays part of the number
    return url;
}

} // namespace drovel
