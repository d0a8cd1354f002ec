/*
 * Builds a multipart/form-data body from parts held in memory, each stored as a finished header
 * block with its content. Adding a part forgets the cached boundary; the next call that needs one
 * picks it again and caches it. The body and its content type must therefore both be taken after
 * the last part is added, or they may name different boundaries.
 */
#include "net/MultipartFormData.h"

#include "util/JsonRead.h"

#include <QRandomGenerator>

namespace drovel {

QByteArray MultipartFormData::escapedName(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('\\', "%5C").replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

QString MultipartFormData::extensionOf(const QString &fileName)
{
    // "archive.tar.gz" gives "gz", and a name that ends in a dot gives an empty extension.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

void MultipartFormData::addField(const QString &name, const QJsonValue &value)
{
    m_parts.append({"Content-Disposition: form-data; name=\"" + escapedName(name) + "\"\r\n\r\n",
                    json::stringFromAny(value).toUtf8()});
    m_boundary.clear();
}

void MultipartFormData::addFile(const QString &fieldName, const QString &fileName, const QString &extension,
                                const QByteArray &content)
{
    m_parts.append({"Content-Disposition: form-data; name=\"" + escapedName(fieldName) + "\"; filename=\""
                        + escapedName(fileName) + "\"\r\nContent-Type: application/" + escapedName(extension)
                        + "\r\n\r\n",
                    content});
    m_boundary.clear();
}

void MultipartFormData::addImage(const QString &fieldName, const QByteArray &jpeg)
{
    m_parts.append({"Content-Disposition: form-data; name=\"" + escapedName(fieldName)
                        + "\"; filename=\"photoName.jpeg\"\r\nContent-Type: image/jpeg\r\n\r\n",
                    jpeg});
    m_boundary.clear();
}

QByteArray MultipartFormData::boundary() const
{
    if (!m_boundary.isEmpty())
        return m_boundary;
    auto occurs = [this](const QByteArray &candidate) {
        for (const Part &p : m_parts)
            if (p.headers.contains(candidate) || p.content.contains(candidate))
                return true;
        return false;
    };
    QByteArray candidate(fixedBoundary);
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    while (occurs(candidate)) {
        candidate = "----WebKitFormBoundary";
        // The array's size counts its closing zero byte and bounded() excludes its limit, so the
        // index runs from 0 to 61.
        for (int i = 0; i < 16; ++i)
            candidate += alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)];
    }
    // Kept because a second random draw would differ, while body() and contentType() must agree.
    m_boundary = candidate;
    return m_boundary;
}

QByteArray MultipartFormData::body() const
{
    const QByteArray b = boundary();
    QByteArray out;
    // Without parts the loop adds nothing and the body is the closing line alone.
    for (const Part &p : m_parts)
        out += "--" + b + "\r\n" + p.headers + p.content + "\r\n";
    out += "--" + b + "--\r\n";
    return out;
}

QByteArray MultipartFormData::contentType() const
{
    return "multipart/form-data; boundary=" + boundary();
}

} // namespace drovel
