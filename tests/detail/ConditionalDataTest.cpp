#include "DetailFixtures.h"

#include "detail/ConditionalFieldData.h"

#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using conditionalData::Data;

Data at(int index) { return conditionalData::conditionalFieldData(index + 5, 5); }

CustomFieldsPtr dropdown(const QString &label, const QString &data, const QStringList &options, const QList<QList<CustomFieldsPtr>> &children)
{
    auto f = field("Conditional-Dropdown", label, data);
    f->dropdown = options;
    f->itemsData = children;
    return f;
}

CustomFieldsPtr checkbox(const QString &label, const QString &data, const QList<QList<CustomFieldsPtr>> &children)
{
    auto f = field("Conditional-Checkbox", label, data);
    f->chliditems = {"true", "false"};
    f->itemsData = children;
    return f;
}

class ConditionalData : public testing::Test {
protected:
    void SetUp() override { task = openTask(1); }
    void TearDown() override { Singleton::shared().selectedTaskDetails.reset(); }
    TaskPtr task;
};

const Data none{{QString(), QString()}};

TEST_F(ConditionalData, TopLevelDropdownsCoverTheirChosenChildren)
{
    auto a = field("Text", "A");
    auto b = field("Text", "B");
    task->customFieldArray = QList<CustomFieldsPtr>{field("Text", "Before"), dropdown("Size", "Large,XL", {"Small", "Large,XL"}, {{}, {a, b}}),
                                                    a, b, field("Text", "After")};
    EXPECT_EQ(at(0), none) << "a plain field before any conditional one";
    EXPECT_EQ(at(1), none) << "the drop-down itself";
    const Data child{{"child_label", "Size"}, {"custom_field_label", "Large,XL"}};
    EXPECT_EQ(at(2), child);
    EXPECT_EQ(at(3), child);
    EXPECT_EQ(at(4), none) << "past its chosen children";
}

TEST_F(ConditionalData, TopLevelCheckboxesCoverThemselvesAndTheirChildren)
{
    auto x = field("Text", "X");
    auto y = field("Text", "Y");
    auto z = field("Text", "Z");
    auto box = checkbox("Fragile", "1", {{x, y, z}, {}});
    task->customFieldArray = QList<CustomFieldsPtr>{box, x, y, z, field("Text", "Next")};
    EXPECT_EQ(at(0), (Data{{"child_label", "Fragile"}, {"custom_field_label", "true"}, {"isCC", "1"}}));
    EXPECT_EQ(at(3), (Data{{"child_label", "Fragile"}, {"custom_field_label", "true"}, {"isCC", "0"}}));
    EXPECT_EQ(at(4), none);
    box->data = "0";
    EXPECT_EQ(at(0).value("custom_field_label"), "false");
    EXPECT_EQ(at(1), none) << "the other answer has no children";
}

TEST_F(ConditionalData, NestedFieldsNameTheirRoot)
{
    auto inner = field("Text", "Inner");
    auto nested = checkbox("Chilled", "1", {{inner}, {}});
    nested->isNestedConditional = true;
    auto root = dropdown("Packaging", "Box", {"Box"}, {{nested}});
    task->customFieldArray = QList<CustomFieldsPtr>{root, nested, inner};
    EXPECT_EQ(at(1), (Data{{"child_label", "Packaging"}, {"custom_field_label", "Box"}, {"isNestedCondHeader", "1"},
                           {"data", "true"}, {"item_label", "Chilled"}}));
    EXPECT_EQ(at(2).value("isNestedCondHeader"), "0");
    EXPECT_EQ(at(2).value("item_label"), "Chilled");
    EXPECT_EQ(conditionalData::conditionalFieldLabelAndValue(1), qMakePair(QString("Chilled"), QString("true")));
    EXPECT_EQ(conditionalData::checkboxValueText(1), "true");
}

} // namespace
} // namespace drovel::test
