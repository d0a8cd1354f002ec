#include "ModelFixtures.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace drovel;
using drovel::test::fixtureTask;

// A task read from a reply makes its field records on first use; nothing about the task may
// depend on when that happens.

TEST(CustomFieldList, FirstUseFromManyThreadsGivesOneSetOfRecords)
{
    const auto task = fixtureTask("pickup");
    std::vector<const CustomFields *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            const TasksAssignedToDate &t = *task;
            seen[i] = t.customFieldArray->last().get();
        });
    for (auto &t : threads)
        t.join();
    ASSERT_EQ(task->customFieldArray->size(), 24);
    for (const auto *field : seen)
        EXPECT_EQ(field, task->customFieldArray->last().get());
}

TEST(CustomFieldList, CopiesAndArchivesMadeBeforeFirstUseMatchThoseMadeAfter)
{
    const auto untouched = fixtureTask("pickup");
    const auto used = fixtureTask("pickup");
    used->customFieldArray->size();

    EXPECT_EQ(untouched->archivedData(), used->archivedData());
    EXPECT_EQ(fixtureTask("pickup")->copy()->archivedData(), used->copy()->archivedData());

    // A plain copy of the task shares the records, as a copied list of pointers would.
    const auto source = fixtureTask("pickup");
    TasksAssignedToDate plain = *source;
    EXPECT_EQ(plain.customFieldArray->first(), source->customFieldArray->first());
    plain.customFieldArray->removeFirst();
    EXPECT_EQ(source->customFieldArray->size(), 24);
}

TEST(CustomFieldList, ReplacingTheFieldsBeforeFirstUseDropsTheReplyFields)
{
    auto task = fixtureTask("pickup");
    task->customFieldArray = QList<CustomFieldsPtr>{CustomFields::initWithJSON(QJsonObject{{"label", "only"}})};
    ASSERT_EQ(task->customFieldArray->size(), 1);
    EXPECT_EQ(task->customFieldArray->at(0)->label, QString("only"));

    auto cleared = fixtureTask("pickup");
    cleared->customFieldArray.reset();
    EXPECT_FALSE(cleared->customFieldArray);
    EXPECT_TRUE(cleared->customFieldArray.value_or({}).isEmpty());
}
