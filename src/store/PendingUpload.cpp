/*
 * Turns a stored record of a file change into one request to the platform and carries it out.
 * Planning does no network or file work: it parses the record's conditional data, picks a road by
 * record type, and fills in the parameters, endpoint, sender and storage kind. Sending then reads
 * the local file if the plan names one, puts it into object storage, writes the returned address
 * into the parameters and posts them. Removals skip the file and storage steps and post at once. A
 * plan that was given no road ends without a request.
 */
#include "store/PendingUpload.h"

#include "store/DatabaseManager.h"

#include "net/APIPaths.h"
#include "net/IJReachability.h"
#include "net/MultipartUploads.h"
#include "net/NetworkingHelper.h"
#include "net/ObjectStorageUpload.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/AuxillaryImages.h"
#include "util/ReplyKeys.h"
#include "util/UploadStates.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>

namespace drovel {
namespace {

const QString kToken = QStringLiteral("access_token");
const QString kJobId = QStringLiteral("job_id");
const QString kLabel = QStringLiteral("custom_field_label");
const QString kChildLabel = QStringLiteral("child_label");
const QString kItemLabel = QStringLiteral("item_label");
const QString kCaption = QStringLiteral("caption");
const QString kStatus = QStringLiteral("status");
const QString kNested = QStringLiteral("isNestedCondHeader");

// A value of the conditional dictionary sets the key; a missing one takes the key away.
void setFrom(QJsonObject &parameters, const QString &key, const QJsonObject &d, const QString &dKey)
{
    if (d.contains(dKey))
        parameters.insert(key, d.value(dKey));
    else
        parameters.remove(key);
}

// Only a JSON string counts. A number, a null or a missing key gives the fallback, so an "id" of 7
// written without quotes reads as no id at all.
QString textIn(const QJsonObject &d, const QString &key, const QString &fallback)
{
    const QJsonValue v = d.value(key);
    return v.isString() ? v.toString() : fallback;
}

// The nested header's JSON text: the record's label as "item_label", the dictionary's "data" as
// "child_label", and the removed file when there is one.
QString nestedText(const QString &itemLabel, const QJsonObject &d, const std::optional<QString> &removed)
{
    QMap<QString, std::optional<QVariant>> nested;
    // This label comes from the record, while the outer "item_label" that nestedHeader sets comes
    // from the dictionary, so the two levels can differ.
    nested.insert(kItemLabel, QVariant(itemLabel));
    // Without "data" in the dictionary the key still goes in, holding an empty optional, which
    // keeps "absent" distinct from an empty text.
    nested.insert(kChildLabel, d.contains(replyKey::data) ? std::optional<QVariant>(d.value(replyKey::data).toVariant())
                                                          : std::optional<QVariant>());
    if (removed)
        nested.insert(replyKey::data, QVariant(*removed));
    return NetworkingHelper::jsonStringFromOptionalDictionary(nested).value_or(QString());
}

// Field labels of a field inside a conditional field.
void relabel(QJsonObject &p, const QJsonObject &d, const QString &customLabel)
{
    // The labels trade places. With "custom_field_label" A and "child_label" B in the dictionary
    // and C on the record, the request carries child_label A, item_label C and custom_field_label
    // B. If the dictionary has no "child_label", the custom_field_label inserted earlier is taken
    // out again.
    setFrom(p, kChildLabel, d, kLabel);
    p.insert(kItemLabel, customLabel);
    setFrom(p, kLabel, d, kChildLabel);
}

// Does nothing unless the dictionary has the nested key; its value is not looked at. It must run
// after relabel, because it replaces the "item_label" written there, and after addFieldHeader,
// because it overwrites the empty "data".
void nestedHeader(QJsonObject &p, const QJsonObject &d, const QString &customLabel,
                  const std::optional<QString> &removed)
{
    if (!d.contains(kNested))
        return;
    setFrom(p, kItemLabel, d, kItemLabel);
    p.insert(replyKey::data, nestedText(customLabel, d, removed));
}

// Takes the parameters apart from the upload, because send adds the stored address to a copy and
// leaves the plan as it was.
std::optional<QJsonObject> post(const PendingUpload &upload, const QJsonObject &parameters)
{
    switch (upload.sender) {
    case PendingUpload::Sender::imageMultipart:
        return uploadImageMultipartSync(upload.path, parameters, std::nullopt, upload.partName, false);
    case PendingUpload::Sender::imageJSON:
        return uploadImageMultipartSync(upload.path, parameters, std::nullopt, upload.partName, true);
    case PendingUpload::Sender::fileMultipart:
        return uploadFileMultipartSync(upload.path, parameters, std::nullopt, upload.partName, upload.record.image);
    case PendingUpload::Sender::form:
        return postFormDataSync(upload.path, parameters);
    case PendingUpload::Sender::customFieldForm:
        return postCustomFieldFormSync(upload.path, parameters);
    }
    // Reached only if sender holds a value outside the enum; the caller then gets a reply without
    // an answer.
    return std::nullopt;
}

// Leaves sender at its default, imageMultipart. Both task images and task signatures come through
// here and differ only in detailType.
void planTaskImage(PendingUpload &u, const QString &detailType, const QString &latitude, const QString &longitude,
                   const QString &fileTimestamp)
{
    const QString job = QString::number(u.record.job_id);
    // Holds the place of the image's address: addressKey below names the same key, so send
    // overwrites this empty text once the file is stored.
    u.parameters.insert(QStringLiteral("text"), QString());
    u.parameters.insert(kJobId, job);
    u.parameters.insert(QStringLiteral("type"), detailType);
    u.parameters.insert(QStringLiteral("lat"), latitude);
    u.parameters.insert(QStringLiteral("lng"), longitude);
    u.parameters.insert(kCaption, u.record.caption);
    u.road = PendingUpload::Road::taskImage;
    u.path = api::addTaskDetails;
    u.partName = QStringLiteral("custom_image");
    u.file = PendingUpload::FileKind::imageFolder;
    u.storage = PendingUpload::Storage::image;
    u.acknowledgement = true;
    u.addressKey = QStringLiteral("text");
    // Job 42 with the timestamp text T gives "42_T.png".
    u.uploadFileName = job + QLatin1Char('_') + fileTimestamp + QStringLiteral(".png");
}

// The field, the job, an empty value, where the agent is and the caption: what a field's image or
// document is sent with.
void addFieldHeader(QJsonObject &p, const PendingImageRecord &r, const QString &latitude, const QString &longitude)
{
    p.insert(kLabel, r.custom_label);
    p.insert(kJobId, r.job_id);
    // Stays empty for a plain new image or document. A nested header, a removal or a signature's
    // stored address replaces it.
    p.insert(replyKey::data, QString());
    p.insert(QStringLiteral("lat"), latitude);
    p.insert(QStringLiteral("lng"), longitude);
    p.insert(kCaption, r.caption);
}

// The dictionary comes by value because a key may be removed from it below. There are four
// outcomes: with an id, a deletion or a drop; without one, a removal by file name or a new upload.
void planFieldImage(PendingUpload &u, QJsonObject d, const QString &latitude, const QString &longitude,
                    const QString &fileTimestamp)
{
    const bool signature = u.record.type == 6;
    auto &p = u.parameters;
    addFieldHeader(p, u.record, latitude, longitude);
    // The key removed is two quote characters. It has to go before the size test below, or it
    // would count as an entry and could trigger the relabelling.
    if (u.conditionalRoad)
        d.remove(QStringLiteral("\"\""));
    const QString deleteFlag = textIn(d, QStringLiteral("Delete"), QStringLiteral("0"));
    const QString id = textIn(d, QStringLiteral("id"), QString());
    // Needs three entries, where planFieldFile needs two. A dictionary of two entries therefore
    // keeps the record's own label under "custom_field_label".
    if (d.size() >= 3 && id.isEmpty())
        relabel(p, d, u.record.custom_label);

    // Set before any early return: send checks the road first, so a dropped record without one
    // would be reported as unsendable instead of dropped.
    u.road = PendingUpload::Road::fieldImage;
    u.partName = QStringLiteral("custom_image");
    if (!d.isEmpty() && !id.isEmpty()) {
        if (deleteFlag != QLatin1String("1")) {
            u.dropWithoutRequest = true;
            return;
        }
        p.insert(QStringLiteral("type"), QStringLiteral("image_deleted"));
        p.insert(QStringLiteral("id"), id);
        // The deletion names the image by id, so the field's labels, data and caption are taken
        // out. The token, job, position, type and id remain.
        for (const QString &key : {kItemLabel, kLabel, replyKey::data, kCaption})
            p.remove(key);
        u.path = api::deleteTaskDetail;
        u.sender = PendingUpload::Sender::imageJSON;
        return;
    }
    u.path = api::updateCustomFields;
    u.sender = PendingUpload::Sender::imageMultipart;
    // A removal without an id names the image by its stored text. file and storage stay none, so
    // send posts it without reading anything.
    if (deleteFlag == QLatin1String("1")) {
        p.insert(kStatus, uploadState::removal);
        if (d.contains(kNested))
            nestedHeader(p, d, u.record.custom_label, u.record.image);
        else
            p.insert(replyKey::data, u.record.image);
        return;
    }
    nestedHeader(p, d, u.record.custom_label, std::nullopt);
    u.file = PendingUpload::FileKind::imageFolder;
    u.storage = PendingUpload::Storage::image;
    // A signature's address goes into "data", over the empty text from addFieldHeader; other
    // images keep "data" and add "custom_url".
    u.addressKey = signature ? replyKey::data : QStringLiteral("custom_url");
    // Job 42 and label Sign give "42_Sign_Signature.png". There is no timestamp in it, so signing
    // the same field again yields the same name, while other images get a new one per timestamp.
    u.uploadFileName = signature
        ? QString::number(u.record.job_id) + QLatin1Char('_') + p.value(kLabel).toString() + QStringLiteral("_Signature.png")
        : QString::number(u.record.job_id) + QLatin1Char('_') + fileTimestamp + QStringLiteral(".png");
}

// Audio notes and documents: a new file (empty caption) or a removal (caption "delete").
void planFieldFile(PendingUpload &u, const QJsonObject &d, const QString &latitude, const QString &longitude)
{
    const bool document = u.record.type == 5;
    auto &p = u.parameters;
    if (document) {
        addFieldHeader(p, u.record, latitude, longitude);
    } else {
        p.insert(kLabel, u.record.custom_label);
        p.insert(kJobId, u.record.job_id);
    }
    // conditionalDictionary already refuses fewer than two entries, so this holds for every
    // dictionary that was accepted and fails only for the empty one that stands for the plain
    // road.
    if (d.size() >= 2)
        relabel(p, d, u.record.custom_label);
    u.path = api::updateCustomFields;

    if (u.record.caption.isEmpty()) {
        nestedHeader(p, d, u.record.custom_label, std::nullopt);
        u.road = document ? PendingUpload::Road::document : PendingUpload::Road::audio;
        u.file = PendingUpload::FileKind::fullPath;
        u.addressKey = QStringLiteral("custom_url");
        if (document) {
            u.storage = PendingUpload::Storage::document;
            u.sender = PendingUpload::Sender::fileMultipart;
            u.partName = QStringLiteral("custom_document");
            // For "/docs/plan.v2.pdf" the name is "plan.v2.pdf" and the extension "pdf", since
            // only the last slash and the last dot count.
            u.documentName = u.record.image.mid(u.record.image.lastIndexOf(QLatin1Char('/')) + 1);
            u.extension = u.documentName.mid(u.documentName.lastIndexOf(QLatin1Char('.')) + 1);
        } else {
            u.storage = PendingUpload::Storage::audio;
            u.sender = PendingUpload::Sender::customFieldForm;
            u.extension = QStringLiteral("m4a");
        }
        return;
    }
    // Any other caption leaves the road unset, and send answers unsendable before it looks at the
    // parameters filled in above.
    if (u.record.caption != uploadState::removal)
        return; // no road
    u.road = document ? PendingUpload::Road::document : PendingUpload::Road::audio;
    u.sender = PendingUpload::Sender::form;
    p.insert(kStatus, uploadState::removal);
    if (d.contains(kNested))
        nestedHeader(p, d, u.record.custom_label,
                     document ? std::nullopt : std::optional<QString>(u.record.image));
    else
        p.insert(replyKey::data, u.record.image);
}

// Bytes that cannot be decoded leave a null image, which send tests for.
QImage decodedImage(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

} // namespace

// Broken JSON, an array, or an object with fewer than two entries all count as no dictionary, so
// such a record takes the plain road instead of failing.
std::optional<QJsonObject> PendingUpload::conditionalDictionary(const QString &conditionalData)
{
    if (conditionalData.size() < 2)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(conditionalData.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (!document.isObject() || document.object().size() < 2)
        return std::nullopt;
    return document.object();
}

PendingUpload PendingUpload::plan(const PendingImageRecord &record, const QString &accessToken,
                                  const QString &latitude, const QString &longitude, const QString &fileTimestamp)
{
    PendingUpload u;
    u.record = record;
    const auto d = conditionalDictionary(record.conditionalData);
    // Must be set before the switch: planFieldImage reads it, and types 2 and 6 get a road only
    // when it is false.
    u.conditionalRoad = d.has_value();
    u.parameters.insert(kToken, accessToken);
    switch (record.type) {
    case 1:
        planTaskImage(u, QStringLiteral("image_added"), latitude, longitude, fileTimestamp);
        break;
    case 2:
        if (!u.conditionalRoad)
            planTaskImage(u, QStringLiteral("signature_image_added"), latitude, longitude, fileTimestamp);
        break;
    case 3:
        planFieldImage(u, d.value_or(QJsonObject()), latitude, longitude, fileTimestamp);
        break;
    case 6:
        if (!u.conditionalRoad)
            planFieldImage(u, QJsonObject(), latitude, longitude, fileTimestamp);
        break;
    case 4:
    case 5:
        planFieldFile(u, d.value_or(QJsonObject()), latitude, longitude);
        break;
    default:
        break;
    }
    return u;
}

PendingUpload PendingUpload::plan(const PendingImageRecord &record)
{
    const auto [latitude, longitude] = NetworkingHelper::requestLocationText();
    return plan(record, Singleton::shared().getAccessToken(), latitude, longitude, currentUTCFileTimestamp());
}

QString PendingUpload::localFilePath() const
{
    switch (file) {
    case FileKind::imageFolder:
        return Auxillary::imageFilePath(record.image);
    case FileKind::fullPath:
        // A relative path gives an empty result, which send reports as unreadableFile without
        // trying to read.
        return QFileInfo(record.image).isAbsolute() ? record.image : QString();
    case FileKind::none:
        break;
    }
    return {};
}

void PendingUpload::removeStoredFile(const QString &image)
{
    if (!QFileInfo(image).isAbsolute()) {
        Auxillary::removeImageFile(image);
        return;
    }
    // Compared as written, never resolved: the door refuses a link on the way.
    const QString documents = QDir::cleanPath(kit::Paths::documents());
    // cleanPath folds "..", so "/app/Documents/../x" becomes "/app/x" and fails the prefix test
    // below. The slash added there keeps a sibling such as "/app/Documents2" from matching.
    const QString file = QDir::cleanPath(image);
    if (file.startsWith(documents + QLatin1Char('/')))
        Auxillary::removeFile(file);
}

void PendingUpload::send(const std::function<void(Result)> &done) const
{
    if (!road) {
        done({Result::Kind::unsendable, std::nullopt});
        return;
    }
    if (dropWithoutRequest) {
        done({Result::Kind::dropped, std::nullopt});
        return;
    }
    // The file is read before the network is checked, so a missing file is reported as such even
    // when the device is offline.
    QByteArray bytes;
    if (file != FileKind::none) {
        const QString path = localFilePath();
        const std::optional<QByteArray> read = path.isEmpty() ? std::nullopt : kit::LocalFiles::read(path);
        if (!read) {
            done({Result::Kind::unreadableFile, std::nullopt});
            return;
        }
        bytes = *read;
    }
    if (!IJReachability::isConnectedToNetwork()) {
        done({Result::Kind::noNetwork, std::nullopt});
        return;
    }
    if (storage == Storage::none) {
        // The result is a reply even when post returns nothing; the caller has to look at the
        // optional to tell whether an answer came.
        done({Result::Kind::reply, post(*this, parameters)});
        return;
    }

    // The callback may run on object storage's thread after send has returned, so it holds its own
    // copy and not a pointer to this object.
    const PendingUpload upload = *this;
    auto stored = [upload, done](bool success, const QString &address, int) {
        if (!success) {
            done({Result::Kind::storageFailed, std::nullopt});
            return;
        }
        // Copied because the captured upload is const inside the lambda. The address can only be
        // added now, as it is not known until storage has succeeded.
        QJsonObject parameters = upload.parameters;
        parameters.insert(upload.addressKey, address);
        done({Result::Kind::reply, post(upload, parameters)});
    };
    switch (storage) {
    case Storage::image: {
        const QImage image = decodedImage(bytes);
        if (image.isNull()) {
            done({Result::Kind::undecodable, std::nullopt});
            return;
        }
        // The image goes from memory: the upload name only names the stored object, so no copy of
        // the picture is written for it (one would outlive the upload in the image folder).
        uploadToS3(image, std::nullopt, std::nullopt, QString(), Singleton::safeFileName(uploadFileName),
                   acknowledgement, false, 0, stored);
        break;
    }
    case Storage::audio:
        uploadToS3(std::nullopt, std::nullopt, bytes, extension, QString(), false, false, 0, stored);
        break;
    case Storage::document:
        uploadToS3(std::nullopt, bytes, std::nullopt, extension, documentName, false, false, 0, stored);
        break;
    // Already handled by the early return above; listed so that the switch names every storage
    // kind.
    case Storage::none:
        break;
    }
}

} // namespace drovel
