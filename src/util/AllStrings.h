#pragma once
#include <QJsonObject>

namespace drovel {

// The platform's text table for the agent's language: constructing one copies every text whose key
// the catalogue knows into its text variable. The object carries nothing afterwards.
class AllStrings {
public:
    // messages: the platform's "messages" dictionary; values that are not text are ignored.
    explicit AllStrings(const QJsonObject &messages);
    AllStrings() = delete;
};

} // namespace drovel
