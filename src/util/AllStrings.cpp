/*
 * Overwrites a catalogue text only when the dictionary holds a string under its server key, so all
 * other texts keep their present value.
 */
#include "util/AllStrings.h"

#include "util/Texts.h"

namespace drovel {

AllStrings::AllStrings(const QJsonObject &messages)
{
    if (messages.isEmpty())
        return;
    for (const TextEntry &entry : textCatalogue()) {
        // An empty server key marks a text the platform does not supply, so it is never looked up.
        if (!*entry.serverKey)
            continue;
        const QJsonValue value = messages.value(QLatin1String(entry.serverKey));
        if (value.isString())
            assignText(entry.id, value.toString());
    }
}

} // namespace drovel
