// The face-comparison service beside the platform's API, at "rekognition": CompareFaces in the JSON
// protocol 1.1, signed with Signature Version 4 for the service "rekognition".
#include "SimFaceCompare.h"
#include "PlatformSim.h"
#include "SimServices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace drovel::sim {

// The one key id that compareFaces knows a secret for; a client under test has to sign with this
// pair.
const QString SimFaceCompare::accessKeyId = QStringLiteral("SIMFACEKEYID");
const QString SimFaceCompare::secretKey = QStringLiteral("sim-face-secret");

// Takes effect from the next comparison and stays until set again.
void SimFaceCompare::setSimilarity(std::optional<double> similarity)
{
    std::lock_guard lock(m_mutex);
    m_similarity = similarity;
}

std::optional<double> SimFaceCompare::similarity() const
{
    std::lock_guard lock(m_mutex);
    return m_similarity;
}

namespace {

// The status goes into the reply itself and not into the JSON body, where "__type" names the
// error, as AWS clients of this protocol expect.
SimReply serviceError(int status, const QString &type, const QString &message)
{
    return {status,
            QJsonDocument(QJsonObject{{QStringLiteral("__type"), type}, {QStringLiteral("message"), message}})
                .toJson(QJsonDocument::Compact),
            "application/x-amz-json-1.1"};
}

// The box is given as fractions of the image's width and height, and is the same for every face.
QJsonObject face(double confidence)
{
    const QJsonObject box{{QStringLiteral("Width"), 0.42}, {QStringLiteral("Height"), 0.51},
                          {QStringLiteral("Left"), 0.29}, {QStringLiteral("Top"), 0.22}};
    return {{QStringLiteral("BoundingBox"), box}, {QStringLiteral("Confidence"), confidence}};
}

// A missing or wrongly typed member reads as empty and fails. Only the base64 has to decode to
// something; the bytes need not be a real picture.
bool hasImage(const QJsonObject &body, const char *name)
{
    const QString bytes = body.value(QLatin1String(name)).toObject().value(QLatin1String("Bytes")).toString();
    return !bytes.isEmpty() && !QByteArray::fromBase64(bytes.toLatin1()).isEmpty();
}

// The checks run in a fixed order, signature, operation, images, so a request with several
// mistakes reports the first of them.
SimReply compareFaces(const RecordedRequest &r, PlatformSim &sim)
{
    QString why;
    const auto secretFor = [](const QString &keyId) {
        return keyId == SimFaceCompare::accessKeyId ? SimFaceCompare::secretKey : QString();
    };
    // If the signature holds but was made for another service, why has no text and the scope
    // message is used instead.
    if (!signatureHolds(r, secretFor, &why) || !r.header("Authorization").contains("/rekognition/aws4_request"))
        return serviceError(403, QStringLiteral("InvalidSignatureException"),
                            why.isEmpty() ? QStringLiteral("The credential scope is not this service's.") : why);
    if (r.header("X-Amz-Target") != "RekognitionService.CompareFaces")
        return serviceError(400, QStringLiteral("UnknownOperationException"), QStringLiteral("Unknown operation."));
    // A body that is not a JSON object becomes an empty one and is refused below for its missing
    // images.
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    if (!hasImage(body, "SourceImage") || !hasImage(body, "TargetImage"))
        return serviceError(400, QStringLiteral("InvalidParameterException"),
                            QStringLiteral("Both images must be given as bytes."));

    const double threshold = body.value(QLatin1String("SimilarityThreshold")).toDouble(SimFaceCompare::defaultThreshold);
    // Read once, so the comparison and the reported value agree even if a test changes it
    // meanwhile.
    const std::optional<double> similarity = sim.services().faceCompare().similarity();
    QJsonArray matches;
    QJsonArray unmatched;
    // Equality counts as a match. The default 99 passes a threshold of 80 but not 99.5, where the
    // face is listed as unmatched. No match is still a 200 reply.
    if (similarity && *similarity >= threshold)
        matches.append(QJsonObject{{QStringLiteral("Similarity"), *similarity}, {QStringLiteral("Face"), face(99.98)}});
    else
        unmatched.append(face(99.97));
    const QJsonObject reply{{QStringLiteral("SourceImageFace"), face(99.99)},
                            {QStringLiteral("FaceMatches"), matches},
                            {QStringLiteral("UnmatchedFaces"), unmatched}};
    return {200, QJsonDocument(reply).toJson(QJsonDocument::Compact), "application/x-amz-json-1.1"};
}

} // namespace

QList<PlatformSim::Route> faceCompareRoutes(const PlatformSim &)
{
    return {{QStringLiteral("rekognition"), QStringLiteral("POST"), {}, false, compareFaces}};
}

} // namespace drovel::sim
