#pragma once
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

class OpenTokModel;
using OpenTokModelPtr = std::shared_ptr<OpenTokModel>;

// The video session the platform made for one customer call: what the agent needs to join it, and
// the platform's id of the call, echoed when the call's outcome is reported.
class OpenTokModel {
public:
    // From the "data" object of the session reply. Texts are kept as they are and whole numbers
    // become their decimal text; any other value leaves its field empty.
    static OpenTokModelPtr initFromJson(const QJsonObject &json);
    explicit OpenTokModel(const QJsonObject &json);

    // Whether a call can be opened with this record: every field present and not empty.
    bool isComplete() const;

    std::optional<QString> apiKey;
    std::optional<QString> sessionId;
    std::optional<QString> token;
    std::optional<QString> callLogId;
};

} // namespace drovel
