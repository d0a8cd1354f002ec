// The web services beside the platform's API, on the same loopback port: the maker's map service
// under "maps/", the directions web service at "maps/api/directions/json", an S3-style bucket
// under "s3/" (path-style: "s3/<bucket>/<key>"), files of any size under "files/", and map tiles
// of a made-up world under "tiles/{z}/{x}/{y}.png".
#include "PlatformSim.h"
#include "SimServices.h"
#include "SimTiles.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>
#include <algorithm>

namespace drovel::sim {
namespace {

QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// The arguments are key first, message second, while Qt's call takes the message first. Both are
// QByteArray, so a swap would compile and give a wrong digest.
QByteArray hmacSha256(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Every byte but the unreserved ones as %XX; "/" too unless it is kept.
QByteArray awsEncoded(const QString &text, bool keepSlash)
{
    return QUrl::toPercentEncoding(text, keepSlash ? "/~" : "~");
}

} // namespace

// Works in two stages. The cheap checks come first: scheme, scope, known key id and payload hash.
// Then the canonical request is rebuilt from what arrived, the signing key is derived from the
// secret, and the two signatures are compared. `why` must point to a string; it is written on a
// refusal and left as it was on success.
bool signatureHolds(const RecordedRequest &r, const std::function<QString(const QString &)> &secretFor, QString *why)
{
    const QByteArray scheme = "AWS4-HMAC-SHA256 ";
    const QByteArray authorization = r.header("Authorization");
    if (!authorization.startsWith(scheme)) {
        *why = QStringLiteral("The request is not signed.");
        return false;
    }
    // The part before the first "=" is the name and the rest is the value, so a value may hold
    // further "=" signs. A field that is absent reads as an empty value later and fails the checks
    // there.
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray &part : authorization.mid(scheme.size()).split(',')) {
        const QByteArray item = part.trimmed();
        const qsizetype eq = item.indexOf('=');
        if (eq > 0)
            fields.insert(item.left(eq), item.mid(eq + 1));
    }
    const QList<QByteArray> credential = fields.value("Credential").split('/');
    const QList<QByteArray> signedNames = fields.value("SignedHeaders").split(';');
    const QByteArray amzDate = r.header("x-amz-date");
    // The credential must split into key id, day, region, service and terminator. The size is
    // tested first, which keeps the indexes in range; an absent credential splits into one empty
    // part and is refused. The day must equal the first eight characters of x-amz-date, because
    // both go into the signed text.
    if (credential.size() != 5 || credential[4] != "aws4_request" || amzDate.left(8) != credential[1]
        || !signedNames.contains("host")) {
        *why = QStringLiteral("The signature's scope or headers are malformed.");
        return false;
    }
    const QString secret = secretFor(QString::fromUtf8(credential[0]));
    if (secret.isEmpty()) {
        *why = QStringLiteral("The access key id is unknown.");
        return false;
    }
    // This ties the body to the signature: the header is compared with the real body here, and the
    // same header value is then signed as the last line of the canonical request. The comparison
    // is with lower-case hex, so a placeholder in place of a digest is refused.
    if (r.header("x-amz-content-sha256") != sha256Hex(r.body)) {
        *why = QStringLiteral("The payload hash does not match the body.");
        return false;
    }

    // Names and values are decoded and encoded again, so the client's own choice of escapes does
    // not matter: "a%2fb" and "a%2Fb" both become "a%2Fb".
    QList<QPair<QByteArray, QByteArray>> query;
    for (const auto &[k, v] : QUrlQuery(QString::fromLatin1(r.query)).queryItems(QUrl::FullyDecoded))
        query.append({awsEncoded(k, false), awsEncoded(v, false)});
    // Sorting follows the encoding, because the order is defined on the encoded text, by name and
    // then by value: "b=1&a=2&a=1" becomes "a=1&a=2&b=1".
    std::sort(query.begin(), query.end());
    QByteArrayList queryPairs;
    for (const auto &[k, v] : query)
        queryPairs << k + '=' + v;
    QByteArray headers;
    // The headers are taken in the order SignedHeaders lists them, since that list is itself part
    // of the signed text. Runs of white space in a value shrink to one space.
    for (const QByteArray &name : signedNames) {
        if (!r.hasHeader(name)) {
            *why = QStringLiteral("A signed header is missing.");
            return false;
        }
        headers += name + ':' + r.header(name).simplified() + '\n';
    }
    // The path is recorded without its leading slash, so one is put back: "s3/b/a b.txt" is signed
    // as "/s3/b/a%20b.txt", with the "s3/" prefix included. `headers` already ends in a line
    // break, so the one added after it makes the blank line the format requires.
    const QByteArray canonical = r.method + '\n' + awsEncoded(QLatin1Char('/') + r.path, true) + '\n'
        + queryPairs.join('&') + '\n' + headers + '\n' + fields.value("SignedHeaders") + '\n'
        + r.header("x-amz-content-sha256");
    const QByteArray scope = credential.mid(1).join('/');
    const QByteArray toSign = "AWS4-HMAC-SHA256\n" + amzDate + '\n' + scope + '\n' + sha256Hex(canonical);
    // The key is a chain: each HMAC result is the key for the next step, over day, region, service
    // and terminator in that order. Another order gives another key.
    QByteArray key = "AWS4" + secret.toUtf8();
    for (const QByteArray &step : credential.mid(1))
        key = hmacSha256(key, step);
    // Both sides are lower-case hex text. An absent signature is empty and cannot equal the 64
    // digits.
    if (hmacSha256(key, toSign).toHex() != fields.value("Signature")) {
        *why = QStringLiteral("The signature does not match.");
        return false;
    }
    return true;
}

namespace {

SimReply putObject(const RecordedRequest &r, PlatformSim &sim)
{
    QString why;
    // The signature is checked before anything is stored, so a refused upload leaves the bucket as
    // it was.
    if (!signatureHolds(r, [&sim](const QString &keyId) { return sim.services().storageSecret(keyId); }, &why))
        return {403, "<Error><Code>SignatureDoesNotMatch</Code><Message>" + why.toUtf8() + "</Message></Error>",
                "application/xml"};
    // Dropping the three characters of "s3/" leaves "<bucket>/<key>" as the name, the same cut
    // that getObject makes. A second upload under one name replaces the first.
    sim.services().storeObject(r.path.mid(3), {r.body, r.header("Content-Type"), r.header("Content-Disposition"),
                                               r.header("x-amz-acl")});
    return {200, {}, "application/xml"};
}

// A stored object as a public address serves it; a name never stored is S3's NoSuchKey.
SimReply getObject(const RecordedRequest &r, PlatformSim &sim)
{
    // Reading asks for no signature, unlike putObject.
    const auto stored = sim.services().object(r.path.mid(3));
    if (!stored)
        return {404, "<Error><Code>NoSuchKey</Code><Message>The specified key does not exist.</Message></Error>",
                "application/xml"};
    return {200, stored->body, stored->contentType.isEmpty() ? QByteArray("application/octet-stream") : stored->contentType};
}

// A client request is accepted only with a signature over its path and query made with the key.
SimReply googleDirections(const RecordedRequest &r, PlatformSim &sim)
{
    // A non-empty `key` is enough by itself, but once `client` is present the signature alone
    // decides, even if a key was sent too.
    bool allowed = !r.parameters.value(QStringLiteral("key")).toString().isEmpty();
    if (r.parameters.contains(QStringLiteral("client"))) {
        // The signature must be the last parameter: what stands before "&signature=" is the signed
        // text, and everything after its 11 characters is compared. The 20 bytes of SHA-1 make 28
        // base64 characters, of which the last is a "=" that must be sent as well.
        const qsizetype at = r.target.indexOf("&signature=");
        const auto key = QByteArray::fromBase64Encoding(SimServices::directionsSigningKey.toLatin1(),
                                                        QByteArray::Base64UrlEncoding);
        allowed = at > 0
            && QMessageAuthenticationCode::hash(r.target.left(at), key.decoded, QCryptographicHash::Sha1)
                       .toBase64(QByteArray::Base64UrlEncoding)
                == r.target.mid(at + 11);
    }
    if (!allowed)
        return SimReply::json({{"status", "REQUEST_DENIED"}, {"error_message", "The request is not authorised."}});
    return SimReply::json(sim.readFixture(QStringLiteral("google_directions.json")));
}

// "files/<name>?bytes=N": N bytes (1 KiB by default, at most 64 MiB), for downloads.
SimReply fileOfSize(const RecordedRequest &r, PlatformSim &sim)
{
    // A file the stand-in made (a task's PDF) is served as kept.
    if (const auto kept = sim.services().object(r.path))
        return {200, kept->body, kept->contentType};
    // `given` tells a missing or unreadable number from a real one: "abc" gives 1024 bytes, "-5"
    // gives 0, and "100000000" is cut to 67108864.
    bool given = false;
    const qint64 asked = r.parameters.value(QStringLiteral("bytes")).toString().toLongLong(&given);
    const qint64 size = std::clamp<qint64>(given ? asked : 1024, 0, 64ll * 1024 * 1024);
    return {200, QByteArray(size, 'x'), "application/octet-stream"};
}

// "tiles/{z}/{x}/{y}.png": a drawn tile; 404 for anything else.
SimReply mapTile(const RecordedRequest &r, PlatformSim &)
{
    // "tiles/3/4/5.png" splits into four parts, with z = 3, x = 4 and y = 5. value() returns an
    // empty string past the end, so a short path fails the number checks instead of reading out of
    // range.
    const QStringList parts = r.path.split(QLatin1Char('/'));
    bool okZ = false, okX = false, okY = false;
    const int z = parts.value(1).toInt(&okZ), x = parts.value(2).toInt(&okX);
    const QString last = parts.value(3);
    // Without the ".png" ending okY stays false, and the request ends as a 404.
    const int y = last.endsWith(QLatin1String(".png")) ? last.chopped(4).toInt(&okY) : 0;
    // "?labels=1" writes each tile's numbers on it, for tests that tell tiles apart.
    const TileLook look = QUrlQuery(QString::fromLatin1(r.query)).queryItemValue(QStringLiteral("labels")) == QLatin1String("1")
        ? TileLook::labelled
        : TileLook::plain;
    // The part count refuses longer paths, whose first four parts could still parse. An empty
    // picture from simTilePng is answered the same way as a malformed path.
    const QByteArray png = parts.size() == 4 && okZ && okX && okY ? simTilePng(z, x, y, look) : QByteArray();
    if (png.isEmpty())
        return SimReply::json({{"status", 404}, {"message", QStringLiteral("No such tile")}}, 404);
    return {200, png, "image/png"};
}

// Shipped attachments: documents, photos and voice notes of the demo's tasks. A query (the
// platform's addresses are signed) changes nothing.
SimReply attachmentFile(const RecordedRequest &r, PlatformSim &sim)
{
    // Everything after the first slash is the name, so it may contain further slashes.
    const QString name = r.path.section(QLatin1Char('/'), 1);
    const std::optional<QByteArray> bytes = sim.attachment(name);
    if (!bytes)
        return SimReply{404, "Not found", "text/plain"};
    static const QHash<QString, QByteArray> types{{QStringLiteral("pdf"), "application/pdf"},
                                                 {QStringLiteral("jpg"), "image/jpeg"},
                                                 {QStringLiteral("m4a"), "audio/mp4"},
                                                 {QStringLiteral("png"), "image/png"},
                                                 {QStringLiteral("docx"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}};
    // The type follows the text after the last dot, in lower case as the table has it: "a.b.pdf"
    // is a PDF. An extension outside the table is sent as plain bytes.
    return SimReply{200, *bytes, types.value(name.section(QLatin1Char('.'), -1), "application/octet-stream")};
}

} // namespace

QList<PlatformSim::Route> serviceRoutes(const PlatformSim &sim)
{
    const QString get = QStringLiteral("GET");
    return {
        {QStringLiteral("maps/directions"), QStringLiteral("POST"),
         {QStringLiteral("points"), QStringLiteral("driving_mode"), QStringLiteral("options"),
          QStringLiteral("offering"), QStringLiteral("type")},
         false, sim.fixture(QStringLiteral("map_directions.json"))},
        {QStringLiteral("maps/search"), get,
         {QStringLiteral("text"), QStringLiteral("currentlatitude"), QStringLiteral("currentlongitude"),
          QStringLiteral("fm_token"), QStringLiteral("options")},
         false, sim.fixture(QStringLiteral("map_search.json"))},
        {QStringLiteral("maps/search_reverse"), get,
         {QStringLiteral("lat"), QStringLiteral("lng"), QStringLiteral("fm_token"), QStringLiteral("options")}, false,
         sim.fixture(QStringLiteral("map_reverse_geocode.json"))},
        {QStringLiteral("maps/geocode"), get, {}, false, sim.fixture(QStringLiteral("map_geocode.json"))},
        {QStringLiteral("maps/api/directions/json"), get, {QStringLiteral("origin"), QStringLiteral("destination")},
         false, googleDirections},
        {QStringLiteral("s3/*"), QStringLiteral("PUT"), {}, false, putObject},
        {QStringLiteral("s3/*"), get, {}, false, getObject},
        {QStringLiteral("files/*"), get, {}, false, fileOfSize},
        {QStringLiteral("attachments/*"), get, {}, false, attachmentFile},
        {QStringLiteral("tiles/*"), get, {}, false, mapTile},
    };
}

} // namespace drovel::sim
