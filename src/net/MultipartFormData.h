#pragma once
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace drovel {

// A multipart form body assembled in memory: field parts, then file and image parts, then the
// closing line. Names cannot break out of their quotes, and the boundary never occurs in the content.
class MultipartFormData {
public:
    static constexpr char fixedBoundary[] = "----WebKitFormBoundarycC4YiaUFwM44F6rT";

    // Text unchanged, numbers in their shortest decimal form, Booleans as 1 or 0.
    void addField(const QString &name, const QJsonValue &value);
    // "Content-Type: application/<extension>".
    void addFile(const QString &fieldName, const QString &fileName, const QString &extension, const QByteArray &content);
    // A "photoName.jpeg" part of type image/jpeg.
    void addImage(const QString &fieldName, const QByteArray &jpeg);

    // The fixed boundary, unless some part holds it; then one that no part holds.
    QByteArray boundary() const;
    QByteArray body() const;
    QByteArray contentType() const;

    // A quote, CR or LF in a name becomes %22, %0D or %0A, as browsers send them; a backslash
    // becomes %5C, so a reader that takes it as an escape cannot swallow the closing quote.
    static QByteArray escapedName(const QString &name);
    // The text after the last "." of a file name, or all of it without one.
    static QString extensionOf(const QString &fileName);

private:
    struct Part {
        QByteArray headers;
        QByteArray content;
    };
    QList<Part> m_parts;
    mutable QByteArray m_boundary;
};

} // namespace drovel
