/*
 * Turns a request description into the Authorization value of Signature Version 4. authorization()
 * takes the list of signed header names from canonicalRequest() and the HMAC from signature(),
 * which builds the same canonical text again to hash it. The functions keep no state, so equal
 * arguments give equal bytes, and that is what lets the other side recompute the signature. The
 * time, region and service must therefore be the same in all the calls made for one request.
 */
#include "kit/cloud/AwsSigner.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>
#include <map>

namespace kit {
namespace {
QByteArray hmac(const QByteArray &key, const QByteArray &data)
{
    // Qt takes the message first and the key second, the reverse of this helper. The result stays
    // raw, 32 bytes, because it serves as the key of a further step.
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

bool isHeaderSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Trimmed, with each run of white space inside made one space, as the signing rules ask.
QByteArray canonicalHeaderValue(const QByteArray &value)
{
    QByteArray out;
    bool pendingSpace = false;
    for (char c : value) {
        if (isHeaderSpace(c)) {
            // White space is only noted here and written before the next visible character, so
            // none leads or trails: " a  b " gives "a b".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

// S3 signs the path as sent; every other service signs it normalised, each segment encoded twice.
bool signsPathAsSent(const QString &service)
{
    return service == QLatin1String("s3");
}

// Without "." segments, ".." resolved (never above the root), and no empty segments; a trailing
// slash stays.
QStringList normalisedSegments(const QString &path)
{
    QStringList segments;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments << segment;
    }
    return segments;
}

QByteArray canonicalUri(const QString &path, const QString &service)
{
    if (path.isEmpty())
        return "/";
    if (signsPathAsSent(service))
        return AwsSigner::uriEncode(path, true);
    QByteArray out;
    for (const QString &segment : normalisedSegments(path))
        out += '/' + AwsSigner::uriEncode(QString::fromLatin1(AwsSigner::uriEncode(segment, false)), false);
    // A path with no segments left, such as "/a/..", still gives "/", while "/a/b/" keeps its last
    // slash.
    if (out.isEmpty() || path.endsWith(QLatin1Char('/')))
        out += '/';
    return out;
}
} // namespace

QByteArray AwsSigner::uriEncode(const QString &text, bool keepSlash)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~' || (keepSlash && c == '/')) {
            out += char(c);
        } else {
            out += '%';
            // Works byte by byte on the UTF-8 form, so a two-byte character gives two escapes. The
            // padding keeps two digits for small values: byte 10 becomes "%0A", not "%A".
            out += QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        }
    }
    return out;
}

QByteArray AwsSigner::hexSha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

QByteArray AwsSigner::amzDate(const QDateTime &when)
{
    // The "Z" in the pattern is literal text, so the time has to be converted to UTC first for the
    // stamp to be true.
    return when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray AwsSigner::canonicalRequest(const Request &request, const QString &service, QByteArray *signedHeadersOut)
{
    // Repeated keys stay, ordered by key and then by value.
    QList<QPair<QByteArray, QByteArray>> query;
    for (const auto &[k, v] : request.query)
        query.append({uriEncode(k, false), uriEncode(v, false)});
    // Sorted after encoding, because the order that counts is that of the encoded bytes.
    std::sort(query.begin(), query.end());
    QByteArray canonicalQuery;
    for (const auto &[k, v] : query) {
        if (!canonicalQuery.isEmpty())
            canonicalQuery += '&';
        canonicalQuery += k + '=' + v;
    }

    // One line per header name, whatever its case: repeated headers join their values with commas,
    // in the order they come.
    std::map<QByteArray, QByteArray> headers{{"host", request.host.toUtf8()}};
    for (const auto &[name, value] : request.headers) {
        const QByteArray key = name.trimmed().toLower();
        // The map already holds the host, so a caller's own "Host" header would be joined to it
        // with a comma rather than replace it.
        const auto [it, added] = headers.try_emplace(key, canonicalHeaderValue(value));
        if (!added)
            it->second += ',' + canonicalHeaderValue(value);
    }
    QByteArray canonicalHeaders;
    QByteArray signedHeaders;
    // The map runs in byte order of the lower-case names, so the header lines and the name list,
    // such as "host;x-amz-date", agree in order.
    for (const auto &[name, value] : headers) {
        canonicalHeaders += name + ':' + value + '\n';
        if (!signedHeaders.isEmpty())
            signedHeaders += ';';
        signedHeaders += name;
    }
    if (signedHeadersOut)
        *signedHeadersOut = signedHeaders;

    // Each header line already ends in a line break, so the one added after them makes the blank
    // line that parts the headers from the name list.
    return request.method + '\n' + canonicalUri(request.path, service) + '\n' + canonicalQuery + '\n'
        + canonicalHeaders + '\n' + signedHeaders + '\n' + request.payloadHash;
}

QByteArray AwsSigner::signature(const Request &request, const QString &secretKey, const QString &region,
                                const QString &service, const QDateTime &when)
{
    const QByteArray date = amzDate(when);
    // The date alone: "20130524" from "20130524T000000Z".
    const QByteArray day = date.left(8);
    const QByteArray scope = day + '/' + region.toUtf8() + '/' + service.toUtf8() + "/aws4_request";
    const QByteArray toSign =
        "AWS4-HMAC-SHA256\n" + date + '\n' + scope + '\n' + hexSha256(canonicalRequest(request, service));
    // Each result is the key of the next step, so the final key fits just one day, region and
    // service. Changing the order of the steps changes the signature.
    QByteArray key = hmac("AWS4" + secretKey.toUtf8(), day);
    key = hmac(key, region.toUtf8());
    key = hmac(key, service.toUtf8());
    key = hmac(key, "aws4_request");
    return hmac(key, toSign).toHex();
}

QByteArray AwsSigner::authorization(const Request &request, const Credentials &credentials, const QString &region,
                                    const QString &service, const QDateTime &when)
{
    QByteArray signedHeaders;
    canonicalRequest(request, service, &signedHeaders);
    // Must be put together exactly as in signature(), which signs this same scope text.
    const QByteArray scope = amzDate(when).left(8) + '/' + region.toUtf8() + '/' + service.toUtf8() + "/aws4_request";
    return "AWS4-HMAC-SHA256 Credential=" + credentials.accessKeyId.toUtf8() + '/' + scope
        + ", SignedHeaders=" + signedHeaders + ", Signature=" + signature(request, credentials.secretKey, region, service, when);
}

} // namespace kit
