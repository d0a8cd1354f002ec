#pragma once
#include <QString>
#include <optional>

namespace drovel {

// The session of a video call that reaches the agent from outside (the customer calls), kept in
// Singleton::openTok while it lasts. Whoever learns of the call fills it in at once.
class OpenTokVideoModel {
public:
    OpenTokVideoModel(std::optional<QString> name, std::optional<QString> apiKey, std::optional<QString> sessionId,
                      std::optional<QString> token, std::optional<qint64> jobId, std::optional<QString> callLogId,
                      std::optional<qint64> flag)
        : name(std::move(name)), apiKey(std::move(apiKey)), sessionId(std::move(sessionId)), token(std::move(token)),
          jobId(jobId), callLogId(std::move(callLogId)), flag(flag)
    {
    }

    std::optional<QString> name;
    std::optional<QString> apiKey;
    std::optional<QString> sessionId;
    std::optional<QString> token;
    std::optional<qint64> jobId;
    std::optional<QString> callLogId;
    std::optional<qint64> flag;
};

} // namespace drovel
