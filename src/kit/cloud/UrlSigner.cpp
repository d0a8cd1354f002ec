/*
 * Signs an address with a shared key: signature() checks and computes, and sign() appends the
 * result to the address.
 */
#include "kit/cloud/UrlSigner.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUrl>

namespace kit {

std::optional<QString> UrlSigner::signature(const QString &url, const QString &urlSafeBase64Key)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || urlSafeBase64Key.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(urlSafeBase64Key.toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Text that is not valid base64 stops the decoding, so a damaged key gives no signature
    // instead of a wrong one.
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    // The signed text is the path and query exactly as they will be sent.
    QByteArray resource = parsed.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (resource.isEmpty())
        resource = "/";
    const QByteArray mac = QMessageAuthenticationCode::hash(resource, decoded.decoded, QCryptographicHash::Sha1);
    // The 20-byte result becomes 28 characters, the last one "=" padding.
    return QString::fromLatin1(mac.toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<QString> UrlSigner::sign(const QString &url, const QString &urlSafeBase64Key)
{
    const auto sig = signature(url, urlSafeBase64Key);
    if (!sig)
        return std::nullopt;
    // Joined with "&", so the address must already have a query.
    return url + QStringLiteral("&signature=") + *sig;
}

} // namespace kit
