#pragma once
#include <QString>

namespace drovel {

// The fleet's word for a task ("callTaskAs") when it has one, else "Task" in the app's language.
QString taskWordFrom(const QString &fleetWord);
// The same rule over the signed-in agent's fleet.
QString fleetTaskWord();
// Where the text around it follows the app's language: the fleet's word is not translated, so it
// stands only in English.
QString localFleetTaskWord();

} // namespace drovel
