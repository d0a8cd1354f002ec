/*
 * Checks which conditional field governs the field at a given place. Each test lays parents and
 * children out flat in the selected task's field list, while a parent's itemsData also holds the
 * children grouped by option. A lookup therefore has to work out from the chosen option how many
 * following places the parent covers. The flat order must match the chosen children, since the
 * expected answers depend on places alone.
 */
#include "DetailFixtures.h"

#include "detail/ConditionalFieldData.h"

#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using conditionalData::Data;

// The lookup takes a table row and the number of rows ahead of the first field, so place 2 goes in
// as row 7 with offset 5.
Data at(int index) { return conditionalData::conditionalFieldData(index + 5, 5); }

// The children lists run parallel to the options: with data equal to the second option, the second
// list holds the chosen children.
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
    // Data "1" selects "true" and the first children list, "0" selects "false" and the second.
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

// No governing field is reported as one pair of null strings, not as an empty map.
const Data none{{QString(), QString()}};

TEST_F(ConditionalData, TopLevelDropdownsCoverTheirChosenChildren)
{
    auto a = field("Text", "A");
    auto b = field("Text", "B");
    // The chosen option is the second, so its two children cover places 2 and 3. Its comma also
    // shows that the option text is matched whole.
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
    // isCC is "1" for the checkbox itself and "0" for a child that it covers.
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
    // child_label and custom_field_label name the root and its choice, while item_label and data
    // name the nested checkbox and its answer.
    EXPECT_EQ(at(1), (Data{{"child_label", "Packaging"}, {"custom_field_label", "Box"}, {"isNestedCondHeader", "1"},
                           {"data", "true"}, {"item_label", "Chilled"}}));
    EXPECT_EQ(at(2).value("isNestedCondHeader"), "0");
    EXPECT_EQ(at(2).value("item_label"), "Chilled");
    EXPECT_EQ(conditionalData::conditionalFieldLabelAndValue(1), qMakePair(QString("Chilled"), QString("true")));
    EXPECT_EQ(conditionalData::checkboxValueText(1), "true");
}

// The search among the conditional fields before the governing one: each covers its chosen
// children's places, a drop-down child counting its own chosen children in its stead.
TEST_F(ConditionalData, TheNestedSearchCoversEachFieldsChosenSpan)
{
    auto y1 = field("Text", "Y1");
    auto y2 = field("Text", "Y2");
    auto note = field("Text", "Note");
    auto size = dropdown("Size", "Big", {"Small", "Big"}, {{field("Text", "X")}, {y1, y2}});
    size->isNestedConditional = true;
    auto kind = dropdown("Kind", "Parcel", {"Letter", "Parcel"}, {{}, {size, note}});
    task->customFieldArray = QList<CustomFieldsPtr>{kind, size, y1, y2, note, field("Text", "After")};
    // The governing argument is a place in the field list, not an index into the list of
    // conditional places. Only the edited place is shifted to a row.
    const auto search = [](const QList<int> &conditional, int governing, int edited) {
        return conditionalData::nestedConditionalData(conditional, governing, edited + 5, 5);
    };
    const Data kindShape{{"child_label", "Kind"}, {"custom_field_label", "Parcel"}};
    EXPECT_EQ(search({0, 1}, 1, 1), kindShape);
    // Size counts as its two chosen children and Note as one, which makes three places after Kind:
    // 1, 2 and 3.
    EXPECT_EQ(search({0, 1}, 1, 3), kindShape) << "the drop-down child spans its two chosen children";
    EXPECT_EQ(search({0, 1}, 1, 4), none) << "past the span";
    EXPECT_EQ(search({0, 1}, 0, 1), none) << "nothing before the governing field";
    EXPECT_EQ(at(4), none) << "the nested drop-down's own search finds nothing";
    kind->data = "Crate";
    EXPECT_EQ(search({0, 1}, 1, 1), none) << "no chosen option: the search goes on past it";

    // A checkbox covers itself, its plain children and a checkbox child's chosen children.
    auto z1 = field("Text", "Z1");
    auto z2 = field("Text", "Z2");
    auto inner = field("Text", "Inner");
    auto sealed = checkbox("Sealed", "1", {{z1, z2}, {}});
    sealed->isNestedConditional = true;
    auto cold = checkbox("Cold", "1", {{inner, sealed}, {}});
    task->customFieldArray = QList<CustomFieldsPtr>{cold, inner, sealed, z1, z2, field("Text", "After")};
    const Data coldShape{{"child_label", "Cold"}, {"custom_field_label", "true"}};
    EXPECT_EQ(search({0, 2}, 2, 4), coldShape);
    EXPECT_EQ(search({0, 2}, 2, 5), none);

    // A nested checkbox names its root and itself.
    cold->isNestedConditional = true;
    auto route = dropdown("Route", "A", {"A"}, {{cold}});
    task->customFieldArray = QList<CustomFieldsPtr>{route, cold, inner, sealed, z1, z2};
    EXPECT_EQ(search({0, 1, 3}, 3, 3), (Data{{"child_label", "Route"}, {"custom_field_label", "A"}}))
        << "the root covers the checkbox and its chosen answer's places";
    // Route's span ends before place 5, so the search goes on to Cold, which answers with its root
    // as well as itself.
    EXPECT_EQ(search({0, 1, 3}, 3, 5), (Data{{"child_label", "Route"}, {"custom_field_label", "A"}, {"isNestedCondHeader", "0"},
                                             {"data", "true"}, {"item_label", "Cold"}}));
}

} // namespace
} // namespace drovel::test
