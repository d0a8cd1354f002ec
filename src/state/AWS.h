#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace drovel {

// Cloud-storage credentials and base address, and the face-comparison keys.
class AWS {
public:
    struct Rekognition {
        QString access_key_id;
        QString secret_access_key_id;
    };

    AWS() = default;
    explicit AWS(const QJsonObject &json);

    QString aws_access_key_id;
    QString aws_secret_key;
    QString s3_base_url;
    // Without it the face check cannot run.
    std::optional<Rekognition> recognition;
};

} // namespace drovel
