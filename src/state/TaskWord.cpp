/*
 * Picks the word shown for a task, falling back to the app's own text when the agent record or its
 * word is missing.
 */
#include "state/TaskWord.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"

namespace drovel {

QString taskWordFrom(const QString &fleetWord)
{
    return fleetWord.isEmpty() ? taskText() : fleetWord;
}

QString fleetTaskWord()
{
    // Loaded once, so the test and the read use the same record.
    const auto agent = Singleton::shared().fleetDetails.load();
    return taskWordFrom(agent ? agent->callTaskAs : QString());
}

QString localFleetTaskWord()
{
    return Singleton::shared().getLanguageCode() == QLatin1String("en") ? fleetTaskWord() : taskText();
}

} // namespace drovel
