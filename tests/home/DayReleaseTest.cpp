// The day a load replaces takes long to free (a thousand records): whichever road replaces it, its
// records are freed off the main thread, once the screen shows what replaced them.
#include "HomeFixture.h"

#include "net/NetworkingHelper.h"
#include "support/TestEnvironment.h"

#include "kit/core/Dispatch.h"

#include <atomic>
#include <functional>

namespace drovel::test {

using DayRelease = HomeFixture;

TEST_F(DayRelease, TheReplacedDaysRecordsAreFreedOffTheMainThread)
{
    sim::GeneratedDay day;
    day.tasks = singles(100, 3);
    serve(day);
    struct Road {
        const char *name;
        std::function<void()> replace;
    };
    const Road roads[] = {
        {"a first page", [&] { loadAndWait(today); }},
        {"the day emptied", [&] { core->clearTaskData(); }},
        {"the offline copy", [&] { core->loadCachedTasks(today); }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        struct Freeing {
            std::atomic<bool> done = false;
            std::atomic<bool> onMain = false;
        };
        auto freeing = std::make_shared<Freeing>();
        {
            TaskPtr listed(new TasksAssignedToDate(*task(42)), [freeing](TasksAssignedToDate *t) {
                freeing->onMain = kit::Dispatch::isMainThread();
                delete t;
                freeing->done = true;
            });
            NetworkingHelper::shared().dayTasksListArray = {{listed}};
            core->getFilterData();
        }
        ASSERT_FALSE(core->filteredTasksListArray.isEmpty()) << "the task is on the list";
        view.shownLists.clear();

        road.replace();
        ASSERT_TRUE(waitUntil([&] { return freeing->done.load(); }));
        EXPECT_FALSE(freeing->onMain);
    }
}

} // namespace drovel::test
