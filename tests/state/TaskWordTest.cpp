/*
 * Runs one table of locales and fleet words through three functions that choose the word shown for
 * a task. fleetTaskWord and localFleetTaskWord take no arguments, so each row first writes the
 * locale to the shared user defaults and puts an agent, or none, into the shared session.
 * taskWordFrom gets the same word directly and has to agree with fleetTaskWord.
 */
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/DefaultsKeys.h"

#include "kit/core/UserDefaults.h"

#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace drovel;

namespace {

TEST(TaskWord, FleetWordOrTaskByLanguage)
{
    struct Case {
        const char *language;
        std::optional<QString> fleetWord; // none: no agent signed in
        QString word, local;
    };
    const Case cases[] = {
        {"en", std::nullopt, "Task", "Task"},
        {"en", QString(), "Task", "Task"},
        {"en", "Delivery", "Delivery", "Delivery"},
        // Only an empty word gives way: blanks are the fleet's own choice.
        {"en", "  ", "  ", "  "},
        {"fr", "Delivery", "Delivery", "Task"},
        {"fr", QString(), "Task", "Task"},
    };
    for (const Case &c : cases) {
        kit::UserDefaults::standard().setString(keys::locale, c.language);
        if (c.fleetWord) {
            auto agent = std::make_shared<FleetInfoDetails>(QJsonObject{});
            agent->callTaskAs = *c.fleetWord;
            Singleton::shared().fleetDetails = agent;
        } else {
            // The session outlives a row, so a row without an agent must clear whatever agent was
            // there before.
            Singleton::shared().fleetDetails = nullptr;
        }
        const QString label = QString("%1 '%2'").arg(c.language, c.fleetWord.value_or("(no agent)"));
        EXPECT_EQ(fleetTaskWord(), c.word) << label.toStdString();
        EXPECT_EQ(localFleetTaskWord(), c.local) << label.toStdString();
        EXPECT_EQ(taskWordFrom(c.fleetWord.value_or(QString())), c.word) << label.toStdString();
    }
}

} // namespace
