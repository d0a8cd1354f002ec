/*
 * Checks how a DetailModel turns the selected task into a flat list of table sections. Tests build
 * a task with fixture helpers, call setUpSections, then compare sections, row counts and the
 * task's own customFieldArray, into which the model writes the children of conditional fields. The
 * custom part starts at countBeforeCustomFields, and from there section and field must stay in
 * step, one field per section. Later fixtures attach a real table to check partial reloads against
 * the full rebuild, and header views to check labels, buttons and required markers. Sections have
 * to be set up before rows, headers or reloads are asked for.
 */
#include "DetailFixtures.h"

#include "widgets/DetailHeaderView.h"
#include "detail/DetailModel.h"
#include "util/Texts.h"

#include "kit/ui/Animation.h"
#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/TableView.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using S = DETAIL_SECTION;

// A conditional field with one list of children per option.
CustomFieldsPtr conditional(const QString &type, const QString &label, const QStringList &options,
                            const QList<QList<CustomFieldsPtr>> &children, const QString &data)
{
    // The option texts go into dropdown for a Conditional-Dropdown and into chliditems for any
    // other type, so a test that passes the wrong type string fills the wrong list.
    auto f = field(type, label, data);
    if (type == QLatin1String("Conditional-Dropdown"))
        f->dropdown = options;
    else
        f->chliditems = options;
    // Children are matched to options by position: with options A and B and children {{date},
    // {number}}, data "B" is index 1 and brings in number.
    f->itemsData = children;
    return f;
}

// GoogleTest builds a new fixture object for each test, so each one starts with an empty model.
// The agent and the selected task live outside the fixture, which is why tests set both up again.
class DetailModelTest : public testing::Test {
protected:
    void SetUp() override { signInAgent(); }

    DetailModel model;
};

// Setting up writes the chosen child into the task's own field list, so a second run starts from a
// list that already holds it. Both passes must give the same result, or each refresh of the screen
// would add another copy of NumberChild.
TEST_F(DetailModelTest, FinishedTaskWorkedExampleTwiceTheSame)
{
    changeAgent([](FleetInfoDetails &a) { a.has_invoicing_module = 1; });
    TaskPtr task = openTask(2);
    // A new entry per call, so the two notes are separate objects. They are what numberOfRows(1)
    // counts below.
    auto note = [] { return std::make_shared<TaskHistory>(QJsonObject{{"description", "left at door"}}); };
    task->addedNotesArray = QList<TaskHistoryPtr>{note(), note()};
    task->invoiceHtml = QStringLiteral("<p>invoice</p>");
    task->isRatingEnabled = true;
    task->orderId = QStringLiteral("A-17");
    // A capacity of zero and an empty description must add no row: the expected detailRows hold
    // only job, user, location and orderId, the last one because orderId is filled above.
    task->job_capacity = 0;
    task->jobDescription = QString();
    auto text = field(QStringLiteral("Text"), QStringLiteral("Text"));
    auto date = field(QStringLiteral("Date"), QStringLiteral("DateChild"));
    auto number = field(QStringLiteral("Number"), QStringLiteral("NumberChild"));
    // Data "B" is at index 1 of the options, so number joins the list and date stays out.
    auto drop = conditional(QStringLiteral("Conditional-Dropdown"), QStringLiteral("Drop"), {"A", "B"}, {{date}, {number}},
                            QStringLiteral("B"));
    task->customFieldArray = QList<CustomFieldsPtr>{text, drop};

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        model.setUpSections();
        EXPECT_EQ(typesOf(*task->customFieldArray), (QStringList{"Text", "Drop", "NumberChild"}));
        EXPECT_EQ(model.sections, (QList<S>{S::jobDetails, S::notes, S::invoice, S::earnings, S::text,
                                             S::conditionalDropdown, S::number}));
        // Four fixed sections come first (job details, notes, invoice, earnings), so custom field
        // i sits at section 4 + i: Text at 4, Drop at 5, NumberChild at 6.
        EXPECT_EQ(model.countBeforeCustomFields, 4);
        EXPECT_EQ(drop->previosSelecDRPDUnderCondDropDIndex, 1);
        EXPECT_EQ(model.detailRows,
                  (QList<DETAIL_ROWS>{DETAIL_ROWS::job, DETAIL_ROWS::user, DETAIL_ROWS::location, DETAIL_ROWS::orderId}));
    }
    // Section 1 has a row per note, the invoice in section 2 has none, and the drop-down in
    // section 5 has one. The last valid section is 6, so 7 must give zero and not read beyond the
    // list.
    EXPECT_EQ(model.numberOfRows(1), 2);
    EXPECT_EQ(model.numberOfRows(2), 0);
    EXPECT_EQ(model.numberOfRows(5), 1);
    EXPECT_EQ(model.numberOfRows(7), 0) << "past the sections";
}

// Note and scanner rules are switched on in every case, so what differs is down to status, the
// arrived rule and whose task it is.
TEST_F(DetailModelTest, FixedSectionsFollowStatusRulesAndAccount)
{
    struct Case {
        qint64 status;
        qint64 arrived;
        bool ownTask;
        QList<S> expected;
    };
    // Status 0 and 7 show the job details alone. Status 1 does so only while the arrived rule is
    // on; without it the notes and barcode sections open already. At status 4 the arrived rule no
    // longer holds anything back.
    const QList<Case> cases = {
        {0, 0, true, {S::jobDetails}},
        {7, 0, true, {S::jobDetails}},
        {1, 1, true, {S::jobDetails}},
        {1, 0, true, {S::jobDetails, S::notes, S::barcode, S::barcodeVerificationBeforeSuccess}},
        {4, 1, true, {S::jobDetails, S::notes, S::barcode, S::barcodeVerificationBeforeSuccess}},
        {4, 1, false, {S::jobDetails, S::notes, S::barcode}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("status %1 arrived %2 own %3").arg(c.status).arg(c.arrived).arg(c.ownTask).toStdString());
        TaskPtr task = openTask(c.status);
        task->noteOptionalField = rule(1);
        task->scannerOptionalField = rule(1);
        task->arrivedOptionalField = rule(c.arrived);
        // The demand for verification is on in all six cases, yet its section shows only where
        // barcodes do and the task is the agent's own. The last two cases differ in nothing but
        // the owner.
        task->verifyBarecodeAtDelivery = 1;
        if (!c.ownTask)
            task->userId = 99;
        model.setUpSections();
        EXPECT_EQ(model.sections, c.expected);
    }
}

// The stored value picks the children, and changing it swaps them. Children of the earlier choice
// must leave the field list before the new ones enter, otherwise Yes and First would still be
// there after the second setup.
TEST_F(DetailModelTest, ConditionalChoicesExpandByTheirValue)
{
    TaskPtr task = openTask(4);
    auto yes = field(QStringLiteral("Text"), QStringLiteral("Yes"));
    auto no = field(QStringLiteral("Number"), QStringLiteral("No"));
    // The options are spelled "true" and "false" while the value is "1", so the model has to
    // translate: "1" picks index 0 and Yes, and "0" further down picks index 1 and No.
    auto box = conditional(QStringLiteral("Conditional-Checkbox"), QStringLiteral("Box"), {"true", "false"}, {{yes}, {no}},
                           QStringLiteral("1"));
    auto first = field(QStringLiteral("Email"), QStringLiteral("First"));
    auto drop = conditional(QStringLiteral("Conditional-Dropdown"), QStringLiteral("Drop"), {"A", "B"},
                            {{first}, {field(QStringLiteral("URL"), QStringLiteral("Second"))}}, QString());
    // Only the parents are listed here. Setup puts each chosen child directly behind its parent,
    // and Drop, whose value is empty, falls back to its first option and shows First.
    task->customFieldArray = QList<CustomFieldsPtr>{box, drop};
    model.setUpSections();
    EXPECT_EQ(typesOf(*task->customFieldArray), (QStringList{"Box", "Yes", "Drop", "First"}));

    box->data = QStringLiteral("0");
    drop->data = QStringLiteral("A,B");
    model.setUpSections();
    EXPECT_EQ(typesOf(*task->customFieldArray), (QStringList{"Box", "No", "Drop"})) << "a comma chooses nothing";
    // Cutting the list at countBeforeCustomFields keeps the check independent of how many fixed
    // sections this task happens to have.
    EXPECT_EQ(model.sections.mid(model.countBeforeCustomFields.value()),
              (QList<S>{S::conditionalCheckbox, S::number, S::conditionalDropdown}));
}

// Rows are counted from the fields at the moment of asking. The test changes fields after
// setUpSections and expects new counts without another setup.
TEST_F(DetailModelTest, RowCountsPerKind)
{
    TaskPtr task = openTask(4);
    auto list = field(QStringLiteral("Checklist"), QStringLiteral("List"));
    // The entries are built from empty JSON because only their number matters to the row count.
    list->checklistArray = {std::make_shared<ChecklistData>(QJsonObject{}), std::make_shared<ChecklistData>(QJsonObject{})};
    auto verify = field(QStringLiteral("BarcodeVerification"), QStringLiteral("Verify"));
    verify->barcodeArray = {std::make_shared<BarcodeVerification>(QJsonObject{})};
    auto image = field(QStringLiteral("Image"), QStringLiteral("Photo"));
    auto expiring = field(QStringLiteral("DocumentWithExpiry"), QStringLiteral("Licence"));
    task->customFieldArray = QList<CustomFieldsPtr>{list, verify, image, expiring, field(QStringLiteral("Checkbox"))};
    model.setUpSections();
    const int c = model.countBeforeCustomFields.value();
    EXPECT_EQ(model.sections.mid(c), (QList<S>{S::checklist, S::barcodeVerification, S::customImage, S::document, S::checkbox}));
    EXPECT_EQ(model.numberOfRows(c), 0) << "checklist folded";
    // Unfolding changes only this flag. The section list stays as it is and the count goes from 0
    // to the two checklist entries.
    list->showChecklistRows = true;
    EXPECT_EQ(model.numberOfRows(c), 2);
    EXPECT_EQ(model.numberOfRows(c + 1), 1);
    EXPECT_EQ(model.numberOfRows(c + 2), 0);
    image->imageArray = QJsonArray{QStringLiteral("a.jpg")};
    EXPECT_EQ(model.numberOfRows(c + 2), 1);
    EXPECT_EQ(model.numberOfRows(c + 4), 0) << "a checkbox is all header";
    // The section list still has five custom kinds while the field list now has four. Section c +
    // 4 therefore has a kind but no field behind it, and the count must come out as zero instead
    // of indexing past the end.
    task->customFieldArray->removeLast();
    EXPECT_EQ(model.numberOfRows(c + 4), 0) << "a section past the field list";
}

TEST_F(DetailModelTest, SectionKindsOfEveryDataType)
{
    // The match is exact and case-sensitive: "Text" has a kind, "text" has none. Document and
    // DocumentWithExpiry share one kind, so code that needs to tell them apart must look at the
    // field's dataType and not at the section.
    const QList<QPair<QString, std::optional<S>>> kinds{
        {"Text", S::text}, {"Number", S::number}, {"Email", S::email}, {"Telephone", S::telephone}, {"URL", S::url},
        {"Date", S::date}, {"Date-Future", S::dateFuture}, {"Date-Past", S::datePast}, {"Date-Time", S::dateTime},
        {"Datetime-Future", S::dateTimeFuture}, {"Datetime-Past", S::dateTimePast}, {"Dropdown", S::dropdown},
        {"Checkbox", S::checkbox}, {"Checklist", S::checklist}, {"Table", S::table}, {"Barcode", S::customBarcode},
        {"BarcodeVerification", S::barcodeVerification}, {"Image", S::customImage}, {"Document", S::document},
        {"DocumentWithExpiry", S::document}, {"Signature", S::Signature}, {"Audio", S::audio},
        {"Conditional-Dropdown", S::conditionalDropdown}, {"Conditional-Checkbox", S::conditionalCheckbox},
        {"text", std::nullopt}, {"Hologram", std::nullopt}, {"", std::nullopt}};
    for (const auto &[type, kind] : kinds)
        EXPECT_EQ(DetailModel::sectionForDataType(type), kind) << qPrintable(type);
}

// A field the detail has no kind for goes with its section, so every later section keeps its field.
TEST_F(DetailModelTest, AFieldOfAnUnknownTypeShiftsNoLaterSection)
{
    TaskPtr task = openTask(4);
    auto odd = field(QStringLiteral("Text"), QStringLiteral("Odd"));
    odd->dataType = QStringLiteral("Hologram");
    auto count = field(QStringLiteral("Number"), QStringLiteral("Count"));
    task->customFieldArray = QList<CustomFieldsPtr>{field(QStringLiteral("Text"), QStringLiteral("Name")), odd, count};
    // The second pass shows that dropping the unknown field gives a stable list and takes nothing
    // more away.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        model.setUpSections();
        const int c = model.countBeforeCustomFields.value();
        EXPECT_EQ(model.sections.mid(c), (QList<S>{S::text, S::number}));
        // Count was third in the list and must now answer for the second custom section. Were odd
        // still in the field list, this lookup would return it for a number section.
        ASSERT_TRUE(model.fieldForSection(c + 1));
        EXPECT_EQ(model.fieldForSection(c + 1)->label, QStringLiteral("Count"));
    }
}

// Adds a real table fed by the model, for the calls that change sections piecemeal while the table
// is on show.
class SectionMaintenanceTest : public DetailModelTest {
protected:
    // Overriding SetUp replaces the base version, so it is called first to sign the agent in
    // before a task is opened. The model only borrows the table through detailsTable; the fixture
    // owns it.
    void SetUp() override
    {
        DetailModelTest::SetUp();
        task = openTask(4);
        table.resize(375, 600);
        model.detailsTable = &table;
    }

    // The table as the sheet shows it: sections from the model.
    struct Source : kit::TableViewDataSource {
        // The callbacks use this pointer without a check, so showTable sets it before handing the
        // source to the table.
        DetailModel *model = nullptr;
        int numberOfSections(kit::TableView &) override { return int(model->sections.size()); }
        int numberOfRows(kit::TableView &, int section) override { return model->numberOfRows(section); }
        QWidget *cellForRow(kit::TableView &t, const kit::IndexPath &p) override { return model->cellForRow(t, p); }
    };

    // Call it after setUpSections. Cells are registered before the reload, since the reload may
    // already ask for them by way of cellForRow.
    void showTable()
    {
        source.model = &model;
        DetailModel::registerCells(table);
        table.setDataSource(&source);
        table.reloadData();
    }

    TaskPtr task;
    kit::TableView table;
    Source source;
};

// Choosing B adds four children, one of which is itself conditional. Its own child must land right
// behind it, ahead of TableChild and D, in the section list as well as in the field list.
TEST_F(SectionMaintenanceTest, NewChoiceInsertsChildrenDepthFirstAndStaysInLineWithTheRebuild)
{
    auto grandchild = field(QStringLiteral("Number"), QStringLiteral("Grandchild"));
    // The value is empty, which a checkbox reads as "false". That is index 1 here, so Grandchild
    // shows.
    auto nestedBox = conditional(QStringLiteral("Conditional-Checkbox"), QStringLiteral("NestedBox"), {"true", "false"},
                                 {{}, {grandchild}}, QString());
    auto tableChild = field(QStringLiteral("Table"), QStringLiteral("TableChild"));
    auto drop = conditional(QStringLiteral("Conditional-Dropdown"), QStringLiteral("Drop"), {"A", "B"},
                            {{}, {field(QStringLiteral("Text"), QStringLiteral("T")), nestedBox, tableChild,
                                  field(QStringLiteral("Date"), QStringLiteral("D"))}},
                            QStringLiteral("A"));
    task->customFieldArray = QList<CustomFieldsPtr>{field(QStringLiteral("Email"), QStringLiteral("Mail")), drop};
    model.setUpSections();
    showTable();
    // Mail is custom field 0 and Drop is field 1, so Drop's section is one past the fixed ones.
    const int s = model.countBeforeCustomFields.value() + 1;

    // What the choice handler does before it calls: value, children in the list, old sections out.
    drop->data = QStringLiteral("B");
    const QList<CustomFieldsPtr> children = drop->itemsData->at(1);
    // Drop is at index 1 of the field list, so its direct children go in from index 2 in their own
    // order. Grandchild is left out on purpose: bringing it in is the model's part.
    for (qsizetype i = 0; i < children.size(); ++i)
        task->customFieldArray->insert(2 + i, children[i]);
    model.reloadCustomFieldSections(s, 1);

    EXPECT_EQ(model.sections.mid(s), (QList<S>{S::conditionalDropdown, S::text, S::conditionalCheckbox, S::number,
                                                S::table, S::date}));
    EXPECT_EQ(typesOf(*task->customFieldArray),
              (QStringList{"Mail", "Drop", "T", "NestedBox", "Grandchild", "TableChild", "D"}));
    // Comparing kind and field for each section catches a shift that two separately correct lists
    // would hide.
    for (int section = s; section < model.sections.size(); ++section)
        EXPECT_EQ(DetailModel::sectionForDataType(model.fieldForSection(section)->dataType), model.sections[section])
            << "section " << section << " and its field";
    EXPECT_TRUE(kit::Animation::enabled());

    const QList<S> afterChoice = model.sections;
    // A partial update and a rebuild from the task are two ways to the same list. If they
    // disagreed, the table would jump at the next full refresh.
    model.setUpSections();
    EXPECT_EQ(model.sections, afterChoice) << "the full rebuild agrees";
}

// The chosen option has a child without a section kind between two known ones. It must leave the
// field list too, or D and the Mail field after it would answer for the wrong sections.
TEST_F(SectionMaintenanceTest, AChildOfAnUnknownTypeShiftsNoLaterSection)
{
    auto odd = field(QStringLiteral("Text"), QStringLiteral("Odd"));
    odd->dataType = QStringLiteral("Hologram");
    auto drop = conditional(QStringLiteral("Conditional-Dropdown"), QStringLiteral("Drop"), {"A", "B"},
                            {{}, {field(QStringLiteral("Text"), QStringLiteral("T")), odd,
                                  field(QStringLiteral("Date"), QStringLiteral("D"))}},
                            QStringLiteral("A"));
    task->customFieldArray = QList<CustomFieldsPtr>{drop, field(QStringLiteral("Email"), QStringLiteral("Mail"))};
    model.setUpSections();
    showTable();
    const int s = model.countBeforeCustomFields.value();
    drop->data = QStringLiteral("B");
    const QList<CustomFieldsPtr> children = drop->itemsData->at(1);
    for (qsizetype i = 0; i < children.size(); ++i)
        task->customFieldArray->insert(1 + i, children[i]);
    model.reloadCustomFieldSections(s, 1);

    EXPECT_EQ(model.sections.mid(s), (QList<S>{S::conditionalDropdown, S::text, S::date, S::email}));
    for (int section = s; section < model.sections.size(); ++section) {
        ASSERT_TRUE(model.fieldForSection(section)) << "section " << section;
        EXPECT_EQ(DetailModel::sectionForDataType(model.fieldForSection(section)->dataType), model.sections[section])
            << "section " << section << " and its field";
    }
}

TEST_F(SectionMaintenanceTest, NestedCheckboxReadsOneAsTrue)
{
    auto onTrue = field(QStringLiteral("Text"), QStringLiteral("OnTrue"));
    // The options stand in reverse order, "false" first. Value "1" must still find OnTrue at index
    // 1, which shows that the choice goes by the option's text and not by a fixed position.
    auto nested = conditional(QStringLiteral("Conditional-Checkbox"), QStringLiteral("Nested"), {"false", "true"},
                              {{field(QStringLiteral("Number"), QStringLiteral("OnFalse"))}, {onTrue}}, QStringLiteral("1"));
    task->customFieldArray = QList<CustomFieldsPtr>{nested};
    model.setUpSections();
    // Setup has already expanded the checkbox, so the sections are put back by hand to the state
    // before its child was inserted.
    model.sections = {S::jobDetails, S::conditionalCheckbox};
    model.insertNestedConditionalItems(nested, 1);
    EXPECT_EQ(model.sections, (QList<S>{S::jobDetails, S::conditionalCheckbox, S::text}));
}

// Fields without children and sections outside the list must leave the section list alone, and
// each call must leave the global animation switch as it found it, on the early ways out too.
TEST_F(SectionMaintenanceTest, ReloadOnlyCallsAndOutOfRangeCalls)
{
    auto text = field(QStringLiteral("Text"), QStringLiteral("Name"));
    // The note rule adds a fixed section at index 1, which puts the text field at section 2.
    task->noteOptionalField = rule(1);
    task->customFieldArray = QList<CustomFieldsPtr>{text};
    model.setUpSections();
    showTable();
    const QList<S> before = model.sections;

    model.reloadCustomFieldSections(2, -1);
    model.reloadCustomFieldSections(1, 0);
    EXPECT_EQ(model.sections, before);
    model.reloadCustomFieldSections(7, 0);
    model.reloadCustomFieldSections(std::nullopt, 0);
    EXPECT_EQ(model.sections, before);
    EXPECT_TRUE(kit::Animation::enabled());
    // Turned off before, they stay off.
    kit::Animation::setEnabled(false);
    model.reloadCustomFieldSections(1, 0);
    model.reloadCustomFieldSections(7, 0);
    EXPECT_FALSE(kit::Animation::enabled());
    // The switch is shared by the whole process, so it is turned on again for the tests that
    // follow.
    kit::Animation::setEnabled(true);

    // The reload comes 0.2 s later and shows the model as it is then.
    task->customFieldArray->append(field(QStringLiteral("Number"), QStringLiteral("Count")));
    // Field and section are added together to keep the two lists in step. The model has four
    // sections from here on while the table still shows three.
    model.sections << S::number;
    model.reloadCustomFieldSections(2, -1);
    // Draining runs only what is already due. The reload waits for the kit clock, so the count
    // stays at three until the clock moves by 0.2.
    kit::Dispatch::drainMain();
    EXPECT_EQ(table.numberOfSections(), 3);
    kit::Clock::advance(0.2);
    kit::Dispatch::drainMain();
    EXPECT_EQ(table.numberOfSections(), 4);
}

// ---- Headers ----

class HeaderTest : public DetailModelTest {
protected:
    // The current task is taken from the shared state, so a task must have been opened first. Each
    // call builds a new view owned by parent, so earlier results do not leak into later ones.
    DetailHeaderView *header(int section)
    {
        auto *h = new DetailHeaderView(&parent);
        h->currentTask = Singleton::shared().selectedTaskDetails;
        model.headerView(section, h);
        return h;
    }
    // This widget is not shown, so isVisible would be false for everything in it. The tests ask
    // isHidden or isVisibleTo instead, which report what the header itself decided.
    QWidget parent;
};

TEST_F(HeaderTest, BarcodeVerificationBeforeSuccessStates)
{
    struct Case {
        qint64 verified;
        qint64 demanded;
        qint64 automatic;
        QString label;
        bool buttonShown;
        bool tickShown;
    };
    // Verified wins over everything: it hides the button and shows the tick. Unverified keeps the
    // button, and the required text appears only when the task demands it. In each case the demand
    // or the agent's automatic setting is on, which is enough for the section to exist.
    const QList<Case> cases = {
        {0, 1, 1, requiredText(), true, false},
        {1, 0, 1, QStringLiteral("VERIFIED"), false, true},
        {0, 0, 1, QString(), true, false},
        {1, 1, 0, QStringLiteral("VERIFIED"), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        changeAgent([&](FleetInfoDetails &a) { a.automaticBarcode = c.automatic; });
        TaskPtr task = openTask(4);
        task->barCodeVerified = c.verified;
        task->verifyBarecodeAtDelivery = c.demanded;
        model.setUpSections();
        const int section = int(model.sections.indexOf(S::barcodeVerificationBeforeSuccess));
        // indexOf gives -1 when the section is absent, so the case stops here before a negative
        // index reaches header.
        ASSERT_GE(section, 0);
        DetailHeaderView *h = header(section);
        EXPECT_EQ(h->headerLabel->text(), barcodeVerificationText());
        EXPECT_EQ(h->requiredLabel->text(), c.label);
        EXPECT_EQ(!h->addButton->isHidden(), c.buttonShown);
        EXPECT_EQ(!h->imgViewGreenTick->isHidden(), c.tickShown);
        if (c.buttonShown)
            EXPECT_EQ(h->addButtonImage, QStringLiteral("barcodeCamera"));
    }
}

TEST_F(HeaderTest, RequiredMarkerFollowsTheKindsRule)
{
    changeAgent([](FleetInfoDetails &a) { a.has_invoicing_module = 1; });
    TaskPtr task = openTask(4);
    auto drop = field(QStringLiteral("Conditional-Dropdown"), QStringLiteral("Kind"));
    drop->required = true;
    // For a checkbox the text "false" counts as not filled in, so a required one still carries the
    // marker although its data is not empty.
    auto box = field(QStringLiteral("Conditional-Checkbox"), QStringLiteral("Agree"), QStringLiteral("false"));
    box->required = true;
    auto doc = field(QStringLiteral("DocumentWithExpiry"), QStringLiteral("Licence"), QStringLiteral("l.pdf"));
    doc->required = true;
    task->customFieldArray = QList<CustomFieldsPtr>{drop, box, doc};
    model.setUpSections();
    const int c = model.countBeforeCustomFields.value();
    EXPECT_TRUE(header(c)->requiredLabel->isVisibleTo(&parent)) << "empty drop-down";
    EXPECT_TRUE(header(c + 1)->requiredLabel->isVisibleTo(&parent)) << "unticked checkbox";
    EXPECT_FALSE(header(c + 2)->requiredLabel->isVisibleTo(&parent)) << "filled document";
    EXPECT_EQ(header(c + 1)->headerLabel->text(), QStringLiteral("Agree"));

    DetailHeaderView *past = header(int(model.sections.size()));
    EXPECT_TRUE(past->headerLabel->text().isEmpty()) << "a section past the end stays untouched";

    task->jobStatus = 2;
    task->invoiceHtml = QStringLiteral("<p>x</p>");
    task->noteOptionalField = rule(1, true);
    model.setUpSections();
    // The next line asks for the header by number, so the position is pinned first. The note rule
    // is set, yet at status 2 the invoice directly follows the job details.
    ASSERT_EQ(model.sections[1], S::invoice);
    EXPECT_FALSE(header(1)->requiredLabel->isVisibleTo(&parent)) << "an invoice header has no marker";
}

} // namespace
} // namespace drovel::test
