#include "net/ObjectStorageUpload.h"
#include "net/Logging.h"

#include "net/MultipartUploads.h"
#include "net/NSURLSession.h"

#include "state/AWS.h"
#include "state/AgentFiles.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"

#include "kit/core/Clock.h"
#include "kit/cloud/ObjectStorage.h"
#include "kit/core/LocalFiles.h"

#include <QRandomGenerator>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>
#include <memory>

namespace drovel {
namespace {

const QString kBucket = QStringLiteral("drovel");
const QString kRegion = QStringLiteral("us-east-1");
const QString kImageRemoved = QStringLiteral("/*#@!$%^&()?<>.,_");
const QString kDocumentRemoved = QStringLiteral("!@#$%^&*()+=_-/?><,.");

enum class Kind { document, audio, acknowledgement, profile, taskImage };

// Off the main thread, always: the offline sync makes blocking requests from this completion.
void deliver(const ObjectUploadCompletion &completion, bool success, const QString &address, int tag)
{
    QThreadPool::globalInstance()->start([completion, success, address, tag] { completion(success, address, tag); });
}

void fail(const ObjectUploadCompletion &completion, int tag, const QString &why)
{
    qCDebug(lcNet).noquote() << QStringLiteral("Upload failed with error: (%1)").arg(why);
    deliver(completion, false, QString(), tag);
}

QString objectKey(Kind kind, const QString &base, const QString &extension)
{
    if (kind == Kind::profile)
        return QStringLiteral("fleet_profile") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
            + QLatin1Char('_') + QString::number(kit::Clock::nowMSecs()) + QLatin1Char('-') + base
            + QStringLiteral(".jpg");
    QString prefix;
    QString suffix = QStringLiteral(".jpg");
    switch (kind) {
    case Kind::document:
        prefix = QStringLiteral("task_docs");
        suffix = QLatin1Char('.') + extension;
        break;
    case Kind::audio:
        prefix = QStringLiteral("task_audios");
        suffix = QStringLiteral(".mp4");
        break;
    case Kind::acknowledgement:
        prefix = QStringLiteral("acknowledgement_images");
        break;
    default:
        prefix = QStringLiteral("task_images");
        break;
    }
    // Objects are public: only a key nobody can guess keeps one agent's files from another.
    quint32 secret[4];
    QRandomGenerator::system()->fillRange(secret);
    const QByteArray random = QByteArray(reinterpret_cast<const char *>(secret), sizeof secret).toHex();
    return prefix + QLatin1Char('"') + QStringLiteral("abcd") + localTimestamp(kit::Clock::now())
        + QString::fromLatin1(random) + QLatin1Char('-') + base + suffix;
}

// The staging copy of the body under its own folder; empty when nothing could be staged. Its name
// is its own, not the key: no file name can reach into the path, and two uploads never share one.
QString stage(const QByteArray &body)
{
    if (body.isEmpty())
        return {};
    const QString path = AgentFiles::uploadStagingFolder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return kit::LocalFiles::write(path, body) ? path : QString();
}

// The key as one path component: a quote and blanks are escaped, colons stay.
QString withKey(QString base, const QString &key)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(key, "!$&'()*+,;=:@"));
}

// Storage requests travel like every other request: registered, idle-timed and cancellable.
void sendThroughSession(const QNetworkRequest &signedRequest, const QByteArray &verb, const QByteArray &body,
                        kit::ObjectStorage::Answer answered)
{
    URLRequest request;
    request.url = signedRequest.url();
    request.method = verb;
    request.body = body;
    for (const QByteArray &name : signedRequest.rawHeaderList())
        request.setValue(signedRequest.rawHeader(name), name);
    request.deadlineInterval = 600; // a file on a slow network
    if (signedRequest.transferTimeout() > 0)
        request.timeoutInterval = signedRequest.transferTimeout() / 1000.0;
    // The key is the object's last path segment; an error text names only the folder.
    const QString object = loggableAddress(request.url);
    const QString folder = loggableAddress(request.url.adjusted(QUrl::RemoveFilename));
    NSURLSession::shared().dataTask(request, [answered, object, folder](const DataTaskResult &result) {
        answered(result.response ? result.response->statusCode : 0,
                 result.error.value_or(QString()).replace(object, folder));
    });
}

bool isUsableBase(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

QString objectBaseName(const QString &fileName, bool isImage)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString &removed = isImage ? kImageRemoved : kDocumentRemoved;
    base.removeIf([&removed](QChar c) { return removed.contains(c); });
    return base;
}

QString cleanedExtension(const QString &extension)
{
    QString cleaned;
    for (const QChar c : extension) {
        if (cleaned.size() == 10)
            break;
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            cleaned += c;
    }
    return cleaned;
}

void uploadToS3(const std::optional<QImage> &image, const std::optional<QByteArray> &document,
                const std::optional<QByteArray> &audio, const QString &fileExtension, const QString &fileName,
                bool isAcknowledgement, bool isProfile, int tag, ObjectUploadCompletion completion)
{
    const auto agent = Singleton::shared().fleetDetails.load();
    if (!agent || !agent->aws) {
        fail(completion, tag, QStringLiteral("No agent is signed in."));
        return;
    }
    const AWS settings = *agent->aws;
    // The object would be stored but nobody could be told where: refuse before storing it.
    if (!settings.s3_base_url.isEmpty() && !isUsableBase(settings.s3_base_url)) {
        fail(completion, tag, QStringLiteral("The storage base address is not valid."));
        return;
    }

    Kind kind = Kind::taskImage;
    if (document)
        kind = Kind::document;
    else if (audio)
        kind = Kind::audio;
    else if (isAcknowledgement)
        kind = Kind::acknowledgement;
    else if (isProfile)
        kind = Kind::profile;
    const QString extension = cleanedExtension(fileExtension);
    const QString key = objectKey(kind, objectBaseName(fileName, image.has_value()), extension);

    kit::ObjectStorage::PutRequest put;
    put.bucket = kBucket;
    put.key = key;
    put.acl = QStringLiteral("public-read");
    if (kind == Kind::document) {
        put.contentType = QStringLiteral("application/") + extension;
        put.contentDisposition = QStringLiteral("inline");
    } else {
        put.contentType = kind == Kind::audio ? QStringLiteral("application/audio") : QStringLiteral("image/jpeg");
    }

    QByteArray body;
    if (image)
        body = jpegData(*image, 10);
    else if (audio)
        body = *audio;
    else if (document)
        body = *document;
    const QString staged = stage(body);
    if (staged.isEmpty()) {
        fail(completion, tag, QStringLiteral("There is no file to upload."));
        return;
    }
    put.body = kit::LocalFiles::read(staged).value_or(QByteArray());

    kit::ObjectStorage::Configuration configuration;
    configuration.endpoint = QUrl(ServerSettings::objectStorageEndpoint());
    configuration.region = kRegion;
    configuration.credentials = {settings.aws_access_key_id, settings.aws_secret_key};
    const QString folder = settings.s3_base_url.isEmpty() ? withKey(configuration.endpoint.toString(), kBucket)
                                                          : settings.s3_base_url;
    const QString address = withKey(folder, key);

    // The session carries the request: the storage client need not outlive this call.
    kit::ObjectStorage storage(configuration, sendThroughSession);
    storage.putObject(put, [staged, folder, address, tag, completion](bool ok, const QString &error) {
        kit::LocalFiles::remove(staged);
        if (!ok) {
            fail(completion, tag, error);
            return;
        }
        // The key is what keeps a public object private: it never reaches a log.
        qCDebug(lcNet).noquote() << QStringLiteral("Uploaded to:") + loggableAddress(QUrl(folder));
        deliver(completion, true, address, tag);
    });
}

} // namespace drovel
