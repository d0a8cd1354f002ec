/*
 * Turns a request description into an AWS Signature Version 4 Authorization header. The request is
 * flattened into one canonical text, whose SHA-256 joins the time and the scope in a string to
 * sign, and a key derived from the secret signs that string. The authorization method builds the
 * canonical text twice, once for the signed header names and once inside signature, so both must
 * see the same request and time. No state is kept between calls.
 */
#include "kit/AwsSigner.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>

namespace kit {
namespace {
// The key comes first here but second in Qt's call; both are byte arrays, so a swap would compile
// and yield a wrong signature.
QByteArray hmac(const QByteArray &key, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

QByteArray trimmedHeaderValue(const QByteArray &value)
{
    // Sequential spaces collapse to one, as the signing rules ask.
    QByteArray out = value.trimmed();
    QByteArray collapsed;
    bool space = false;
    for (char c : out) {
        if (c == ' ') {
            if (!space)
                collapsed += c;
            space = true;
        } else {
            collapsed += c;
            space = false;
        }
    }
    return collapsed;
}
} // namespace

// Works on UTF-8 bytes, not characters: "é" becomes %C3%A9, and a space becomes %20, not "+".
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
            // Padding keeps two digits for small bytes: a newline is hex A and comes out as %0A.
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
    return when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray AwsSigner::canonicalRequest(const Request &request, QByteArray *signedHeadersOut)
{
    QList<QPair<QByteArray, QByteArray>> query;
    for (const auto &[k, v] : request.query)
        query.append({uriEncode(k, false), uriEncode(v, false)});
    // Sorting follows encoding because the order is that of the encoded names, then of the encoded
    // values.
    std::sort(query.begin(), query.end());
    QByteArray canonicalQuery;
    for (const auto &[k, v] : query) {
        if (!canonicalQuery.isEmpty())
            canonicalQuery += '&';
        canonicalQuery += k + '=' + v;
    }

    QList<QPair<QByteArray, QByteArray>> headers{{"host", request.host.toUtf8()}};
    for (const auto &[name, value] : request.headers)
        headers.append({name.toLower().trimmed(), trimmedHeaderValue(value)});
    std::sort(headers.begin(), headers.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QByteArray canonicalHeaders;
    QByteArray signedHeaders;
    for (const auto &[name, value] : headers) {
        canonicalHeaders += name + ':' + value + '\n';
        if (!signedHeaders.isEmpty())
            signedHeaders += ';';
        signedHeaders += name;
    }
    if (signedHeadersOut)
        *signedHeadersOut = signedHeaders;

    const QString path = request.path.isEmpty() ? QStringLiteral("/") : request.path;
    // Each header line already ends in a newline, so the one added here makes the empty line that
    // separates the headers from the list of their names.
    return request.method + '\n' + uriEncode(path, true) + '\n' + canonicalQuery + '\n' + canonicalHeaders + '\n'
        + signedHeaders + '\n' + request.payloadHash;
}

QByteArray AwsSigner::signature(const Request &request, const QString &secretKey, const QString &region,
                                const QString &service, const QDateTime &when)
{
    const QByteArray date = amzDate(when);
    // 20130524T000000Z gives 20130524, the day used in both the scope and the key.
    const QByteArray day = date.left(8);
    const QByteArray scope = day + '/' + region.toUtf8() + '/' + service.toUtf8() + "/aws4_request";
    const QByteArray toSign =
        "AWS4-HMAC-SHA256\n" + date + '\n' + scope + '\n' + hexSha256(canonicalRequest(request));
    // Each raw digest is the key of the next step, which ties the final key to the day, region and
    // service. Only the last result is turned into hex.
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
    // Called just for the header names; signature builds the text again for itself.
    canonicalRequest(request, &signedHeaders);
    const QByteArray scope = amzDate(when).left(8) + '/' + region.toUtf8() + '/' + service.toUtf8() + "/aws4_request";
    return "AWS4-HMAC-SHA256 Credential=" + credentials.accessKeyId.toUtf8() + '/' + scope
        + ", SignedHeaders=" + signedHeaders + ", Signature=" + signature(request, credentials.secretKey, region, service, when);
}

} // namespace kit
