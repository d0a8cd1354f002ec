#pragma once
#include "kit/cloud/AwsSigner.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kit {

// The face-comparison service's CompareFaces call (JSON protocol 1.1), signed with Signature
// Version 4. The credentials come with each comparison and are used for its signature only:
// never kept, logged or sent in any other form.
class FaceComparison {
public:
    struct Configuration {
        QUrl endpoint = QUrl(QStringLiteral("https://rekognition.us-east-1.amazonaws.com"));
        QString region = QStringLiteral("us-east-1");
    };
    struct Request {
        QByteArray sourceImage; // encoded image bytes (JPEG)
        QByteArray targetImage;
        std::optional<double> similarityThreshold; // unset: the service's own default
    };
    struct FaceMatch {
        std::optional<double> similarity; // 0 to 100; absent when the service gave none
    };
    struct Result {
        bool ok = false;
        QList<FaceMatch> faceMatches; // in the service's order; empty when no face matched
        int unmatchedFaces = 0;
        int httpStatus = 0;           // 0 when no answer came
        QString error;                // set when not ok
    };
    // Called exactly once, on the main thread, after compareFaces has returned.
    using Completion = std::function<void(const Result &)>;
    // How a signed request travels (tests may record it): `answered` is called exactly once, on any
    // thread, with the HTTP status and body, or 0 and the reason when no answer came. Without one,
    // requests go through a network manager of the comparison's own, on the thread that made it.
    using Answer = std::function<void(int httpStatus, const QByteArray &body, const QString &error)>;
    using Transport = std::function<void(const QNetworkRequest &request, const QByteArray &body, Answer answered)>;

    static constexpr const char *service = "rekognition";
    static constexpr const char *target = "RekognitionService.CompareFaces";
    static constexpr const char *contentType = "application/x-amz-json-1.1";

    explicit FaceComparison(Configuration configuration, Transport transport = {});
    ~FaceComparison();
    FaceComparison(const FaceComparison &) = delete;
    FaceComparison &operator=(const FaceComparison &) = delete;

    const Configuration &configuration() const { return m_config; }
    // The endpoint must be https, or http on a loopback host; anything else fails without sending.
    // With a context, the completion is dropped once the context is destroyed.
    void compareFaces(const Request &request, const AwsSigner::Credentials &credentials, Completion completion,
                      QObject *context = nullptr);

    // The request body and the reading of a reply, exposed for the stand-in and tests.
    static QByteArray requestBody(const Request &request);
    static Result readReply(int httpStatus, const QByteArray &body);

private:
    void sendOwn(const QNetworkRequest &request, const QByteArray &body, Answer answered);

    Configuration m_config;
    Transport m_transport;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace kit
