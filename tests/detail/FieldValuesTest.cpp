// Custom-field values on the detail screen: conditional groups swapped by a tick or a choice, typed
// values checked and sent once, the date sheet's limits and results, drop-downs and their
// conditional keys, the table editor's opening and a voice note's removal reply.
#include "DetailScreenFixture.h"

#include "detail/DetailModel.h"
#include "detail/JobDetailView.h"
#include "fields/CustomFieldsCell.h"
#include "fields/FieldTextView.h"
#include "fields/TaskTableController.h"
#include "model/ChecklistData.h"
#include "model/CustomFields.h"
#include "state/Singleton.h"
#include "store/DatabaseManager.h"
#include "util/DefaultsKeys.h"
#include "widgets/CellButton.h"
#include "widgets/CustomDatePicker.h"
#include "widgets/TemplateController.h"

#include "kit/core/Clock.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/DatePicker.h"

#include <QJsonArray>
#include <QLabel>

namespace drovel::test {
namespace {

// The same value goes into data and fleet_data, so a field starts with both in agreement. The
// default is an empty string, not a JSON null, and the label doubles as the display name that
// messages quote.
QJsonObject fieldJSON(const QString &label, const QString &type, const QJsonValue &data = QString())
{
    return {{"label", label}, {"display_name", label}, {"data_type", type}, {"data", data}, {"app_side", "1"},
            {"fleet_data", data}};
}

// A conditional field: each option with the fields it opens.
QJsonObject conditionalJSON(const QString &label, const QString &type, const QString &data,
                            const QList<std::pair<QString, QJsonArray>> &groups)
{
    // Starts as a plain field whose data names the chosen option, then gains one child_items entry
    // per group. Both arrays use the same value and id for an option.
    QJsonObject field = fieldJSON(label, type, data);
    QJsonArray children, options;
    int id = 1;
    for (const auto &[value, items] : groups) {
        // The id is read here and moved on only by the second append, so the group and its option
        // share it: with Bag and Box, Bag is 1 in both arrays and Box is 2.
        children.append(QJsonObject{{"value", value}, {"id", id}, {"items", items}});
        options.append(QJsonObject{{"value", value}, {"id", id++}});
    }
    field.insert("child_items", children);
    // Only the drop-down carries an option list. A conditional checkbox has just its child groups,
    // told apart by their values.
    if (type == QLatin1String("Conditional-Dropdown"))
        field.insert("dropdown", options);
    return field;
}

class FieldValues : public DetailScreenFixture {
protected:
    // The database and the user defaults are shared by the whole process, so stored tasks are
    // erased and caching goes back to 1. Without this the offline case, which sets it to 0, could
    // change how a later test saves.
    void TearDown() override
    {
        DetailScreenFixture::TearDown();
        DatabaseManager::shared().deleteAllTasks();
        kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    }

    // The showcase task with these custom fields instead of its own.
    DetailController *openWith(const QJsonArray &fields, qint64 status = 4)
    {
        // The order matters: the fields are replaced before the task is saved, and it is saved
        // before the screen opens, so the stored copy and the screen start from the same list.
        task = showcase(status);
        QList<CustomFieldsPtr> list;
        for (const QJsonValue &f : fields)
            list << CustomFields::initWithJSON(f.toObject());
        task->customFieldArray = list;
        // Stored under 990001, the id that the tests use to read the task back.
        DatabaseManager::shared().saveTask(*task, 990001, QString(), 1);
        screen = open(task);
        // Whatever the opening itself requested or reported is dropped, so tests can count
        // requests from zero and read their first message at position 0.
        sim.clearRequests();
        messages.clear();
        return screen;
    }

    // Reads the live list on each call, so the result follows every swap and its order can be
    // compared directly. The field list must be set, which openWith takes care of.
    QStringList labels() const
    {
        QStringList out;
        for (const CustomFieldsPtr &f : *task->customFieldArray)
            out << f->label;
        return out;
    }
    // Looked up afresh each time, because a swap of conditional rows shifts the fields behind it.
    // An index kept from before a swap may point at another field.
    int index(const QString &label) const { return fieldIndex(*task, label); }
    // The label must be in the list at that moment, since at() accepts only a valid index.
    CustomFields &field(const QString &label) const { return *task->customFieldArray->at(index(label)); }
    // The field's cell, scrolled into view (cells exist only for rows in view).
    CustomFieldsCell *cell(const QString &label) const
    {
        // Each field has a section of its own with a single row, placed after the fixed sections:
        // with 3 sections in front, the field at index 2 is at section 5, row 0.
        const kit::IndexPath path{screen->model->countBeforeCustomFields.value_or(0) + index(label), 0};
        kit::TableView &table = *screen->jobDetailsView->detailsTable;
        table.scrollToRow(path, kit::TableView::ScrollPosition::top);
        // The result is null if the table has no such cell, so callers assert it first. Some tests
        // call this only to bring the row into view before acting on it.
        return qobject_cast<CustomFieldsCell *>(table.cellForRow(path));
    }
    // The custom-field sections, by kind, as the model holds them.
    QList<DETAIL_SECTION> fieldSections() const
    {
        // Takes exactly as many sections as there are fields, so a swap that changed the fields
        // but not the sections shows up as a wrong kind or a wrong length.
        const int before = screen->model->countBeforeCustomFields.value_or(0);
        return screen->model->sections.mid(before, task->customFieldArray->size());
    }
    // Returns the parameters of every field update since openWith, oldest first. It does not clear
    // the log, so a later count still includes these requests.
    QList<QJsonObject> sentFields()
    {
        // Waits for a first request and then lets the replies finish, so what the replies change
        // in the fields is in place when the caller goes on.
        settle([this] { return !sim.requests(QStringLiteral("update_custom_fields")).isEmpty(); });
        settleReplies();
        QList<QJsonObject> out;
        for (const auto &r : sim.requests(QStringLiteral("update_custom_fields")))
            out << r.parameters;
        return out;
    }

    // The screen is opened on this same object, so edits made through the screen can be read here
    // without asking the screen for them.
    TaskPtr task;
    DetailController *screen = nullptr;
};

using S = DETAIL_SECTION;

TEST_F(FieldValues, ATickSwapsTheCheckboxGroupsWithTheirNestedRows)
{
    // Kind already has Box as its value, so whenever Kind is shown Box_Size must follow it,
    // without a further choice.
    const QJsonArray kind{conditionalJSON("Kind", "Conditional-Dropdown", "Box",
                                          {{"Bag", QJsonArray{fieldJSON("Bag_Count", "Number", "1")}},
                                           {"Box", QJsonArray{fieldJSON("Box_Size", "Text", "M")}}})};
    ASSERT_TRUE(openWith({conditionalJSON("Gate", "Conditional-Checkbox", "0",
                                          {{"false", QJsonArray{fieldJSON("Why", "Text")}}, {"true", kind}}),
                          fieldJSON("Tail", "Text"), fieldJSON("Chilled", "Checkbox", "false")}));
    // Gate arrives with "0", and that opens the group whose value is "false": Why is listed and
    // the "true" group stays out.
    ASSERT_EQ(labels(), (QStringList{"Gate", "Why", "Tail", "Chilled"}));

    screen->toggleCheckboxField(index("Gate"), true);
    // Why leaves, and two rows take its place: Kind from the "true" group, and Box_Size from the
    // option Kind already holds. Tail and Chilled keep their order behind them.
    EXPECT_EQ(labels(), (QStringList{"Gate", "Kind", "Box_Size", "Tail", "Chilled"}));
    EXPECT_EQ(fieldSections(), (QList<S>{S::conditionalCheckbox, S::conditionalDropdown, S::text, S::text, S::checkbox}));
    // The value came in as "0" but is written as a word, in both copies of the field.
    EXPECT_EQ(field("Gate").data, "true");
    EXPECT_EQ(field("Gate").fleetData, "true");

    // Unticking takes the drop-down out with the rows of its chosen option.
    screen->toggleCheckboxField(index("Gate"), false);
    EXPECT_EQ(labels(), (QStringList{"Gate", "Why", "Tail", "Chilled"}));
    EXPECT_EQ(fieldSections(), (QList<S>{S::conditionalCheckbox, S::text, S::text, S::checkbox}));

    // A plain checkbox changes no rows.
    screen->toggleCheckboxField(index("Chilled"), true);
    EXPECT_EQ(labels(), (QStringList{"Gate", "Why", "Tail", "Chilled"}));

    const QList<QJsonObject> sent = sentFields();
    // One request per tick, with nothing extra for the nested rows that came and went.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].value("data").toString(), "true");
    EXPECT_EQ(sent[1].value("data").toString(), "false");
    EXPECT_EQ(sent[2].value("custom_field_label").toString(), "Chilled");
    EXPECT_EQ(sent[2].value("data").toString(), "true");
    // Chilled stands under no parent, so its request has no option label.
    EXPECT_FALSE(sent[2].contains("child_label"));
}

TEST_F(FieldValues, ATypedValueIsCheckedSentOnceOrKept)
{
    ASSERT_TRUE(openWith({fieldJSON("Contact_Email", "Email", "ops@bakery.example.com"), fieldJSON("Notes_Text", "Text", "Left at door")}));
    // Fetched before the save because the button's state is read from this very cell afterwards.
    CustomFieldsCell *email = cell("Contact_Email");
    ASSERT_TRUE(email);

    // Not an address: the platform hears nothing and the cell stays in editing.
    screen->saveTextCustomField(index("Contact_Email"), "not-an-address", std::nullopt, "Text");
    // The wording is built around the field's own name, here equal to its label.
    EXPECT_EQ(messages.value(0), "Please enter a valid Contact_Email");
    EXPECT_FALSE(email->actionButton->isSelected());
    EXPECT_EQ(field("Contact_Email").data, "ops@bakery.example.com");

    // The stored value again: nothing is sent, but the cell is done.
    CustomFieldsCell *notes = cell("Notes_Text");
    // The stored copy differs from the typed text only by a space and a line break at its end. The
    // single request counted further down shows that this is not treated as a change.
    field("Notes_Text").fleetData = "Left at door \n";
    screen->saveTextCustomField(index("Notes_Text"), "Left at door", std::nullopt, "Text");
    EXPECT_TRUE(notes->actionButton->isSelected());
    EXPECT_FALSE(notes->detailView->isReadOnly());

    ASSERT_TRUE(cell("Contact_Email"));
    screen->saveTextCustomField(index("Contact_Email"), "desk@bakery.example.com", std::nullopt, "Text");
    EXPECT_EQ(field("Contact_Email").fleetData, "desk@bakery.example.com");
    const QList<QJsonObject> sent = sentFields();
    // Of the three saves so far only the valid new address went out; the rejected one and the
    // unchanged one left no request.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("data").toString(), "desk@bakery.example.com");
    EXPECT_EQ(sent[0].value("status").toString(), "");
    // The stored task is marked 1 only some time after the save, so the mark is polled first and
    // then asserted, which prints the actual value on a mismatch.
    settle([] { return DatabaseManager::shared().fetchTask(990001)->sync == 1; });
    EXPECT_EQ(DatabaseManager::shared().fetchTask(990001)->sync, 1);

    // Offline without keeping: the banner, nothing written.
    kit::Reachability::shared().force(false);
    // With caching at 0 an offline save has nowhere to go, so the field must keep its old text.
    kit::UserDefaults::standard().setInteger(keys::appCaching, 0);
    ASSERT_TRUE(cell("Notes_Text"));
    screen->saveTextCustomField(index("Notes_Text"), "Back door", std::nullopt, "Text");
    EXPECT_TRUE(screen->internetToast);
    EXPECT_EQ(field("Notes_Text").data, "Left at door");

    // Offline with keeping: written and stored for the next sync.
    kit::UserDefaults::standard().setInteger(keys::appCaching, 1);
    // The same call as the refused one; only the caching setting differs.
    screen->saveTextCustomField(index("Notes_Text"), "Back door", std::nullopt, "Text");
    EXPECT_EQ(field("Notes_Text").data, "Back door");
    // The mark falls from 1 back to 0, which tells the stored task apart from one already sent.
    // The request count stays at 1, so nothing was tried while offline.
    EXPECT_EQ(DatabaseManager::shared().fetchTask(990001)->sync, 0);
    EXPECT_EQ(sim.requests(QStringLiteral("update_custom_fields")).size(), 1);
}

TEST_F(FieldValues, AChecklistTickSendsItsRowAndTheReplyClearsOnlyThatRow)
{
    QJsonObject checklist = fieldJSON("Load_Checks", "Checklist", QJsonArray{});
    // Replaces the empty fleet_data that fieldJSON put in, while data stays an empty array. The
    // two rows asserted below therefore come from fleet_data.
    checklist.insert("fleet_data", QJsonArray{QJsonObject{{"check", false}, {"id", 1}, {"value", "Doors"}},
                                        QJsonObject{{"check", false}, {"id", 2}, {"value", "Lights"}}});
    ASSERT_TRUE(openWith({checklist}));
    // The reference is kept across the reply; no rows are swapped in this test, so the same field
    // stays in the list.
    CustomFields &list = field("Load_Checks");
    ASSERT_EQ(list.checklistArray.size(), 2);
    // Both rows are marked although only row 1 is sent. Otherwise a reply that cleared the whole
    // list would look the same as one that cleared its own row.
    list.checklistArray[0]->uploading = true;
    list.checklistArray[1]->uploading = true;
    list.checklistArray[1]->check = true;
    screen->jobDetailsView->sendChecklistUpdate(index("Load_Checks"), 1);
    const QList<QJsonObject> sent = sentFields();
    ASSERT_EQ(sent.size(), 1);
    // The data is JSON held in a string and is searched as text, so the space after the colon is
    // part of the match.
    EXPECT_TRUE(sent[0].value("data").toString().contains("\"check\": true"));
    EXPECT_FALSE(sent[0].contains("child_label"));
    settle([&] { return !list.checklistArray[1]->uploading.value_or(true); });
    // Each fallback is the opposite of the expected result: a flag with no value reads as still
    // uploading here and as cleared for the other row, so it fails both checks.
    EXPECT_FALSE(list.checklistArray[1]->uploading.value_or(true));
    EXPECT_TRUE(list.checklistArray[0]->uploading.value_or(false));
}

TEST_F(FieldValues, TheDateSheetTakesItsModeAndLimitsFromTheType)
{
    // The clock is set before any sheet opens, so that a sheet's upper limit can be compared with
    // the current time for exact equality.
    kit::Clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(14, 5)));
    ASSERT_TRUE(openWith({fieldJSON("Baked_On", "Date"), fieldJSON("Last_Visit", "Date-Past"),
                          fieldJSON("Next_Visit", "Date-Future"), fieldJSON("Return_By", "Datetime-Future"),
                          fieldJSON("Opened_At", "Datetime-Past"), fieldJSON("Ready_At", "Date-Time")}));
    // One expected sheet per field type; max and min say only whether that limit exists.
    struct Case {
        const char *label;
        kit::DatePicker::Mode mode;
        bool max, min;
    };
    // The Past types get an upper limit, the Future types a lower one, and the plain types
    // neither. Only the types that include a time use the combined wheels.
    const Case cases[] = {{"Baked_On", kit::DatePicker::Mode::date, false, false},
                          {"Last_Visit", kit::DatePicker::Mode::date, true, false},
                          {"Next_Visit", kit::DatePicker::Mode::date, false, true},
                          {"Return_By", kit::DatePicker::Mode::dateAndTime, false, true},
                          {"Opened_At", kit::DatePicker::Mode::dateAndTime, true, false},
                          {"Ready_At", kit::DatePicker::Mode::dateAndTime, false, false}};
    for (const Case &c : cases) {
        screen->showCustomDatePicker(field(c.label), index(c.label));
        ASSERT_TRUE(screen->customPicker) << c.label;
        const kit::DatePicker &wheels = *screen->customPicker->datePicker;
        EXPECT_EQ(wheels.datePickerMode(), c.mode) << c.label;
        EXPECT_EQ(wheels.maximumDate().has_value(), c.max) << c.label;
        EXPECT_EQ(wheels.minimumDate().has_value(), c.min) << c.label;
        if (c.max)
            EXPECT_EQ(*wheels.maximumDate(), kit::Clock::now());
        // A second field opens nothing while the sheet is up.
        QPointer<CustomDatePicker> first = screen->customPicker;
        screen->showCustomDatePicker(field("Baked_On"), index("Baked_On"));
        EXPECT_EQ(screen->customPicker, first);
        // The sheet must be gone before the next round, because a sheet still up would keep the
        // next field from opening its own.
        screen->pickerDidCancel();
        EXPECT_FALSE(screen->customPicker);
    }
}

TEST_F(FieldValues, APickedTimeIsSentInTwelveHourFormAndACancelClearsTheField)
{
    ASSERT_TRUE(openWith({fieldJSON("Ready_At", "Date-Time", "2024-05-01 09:00 AM"), fieldJSON("Baked_On", "Date")}));
    screen->showCustomDatePicker(field("Ready_At"), index("Ready_At"));
    ASSERT_TRUE(screen->customPicker);
    ASSERT_TRUE(cell("Ready_At"));
    // 14:05 on the wheels has to come out as 02:05 PM, with a leading zero and the half of the
    // day.
    screen->customPicker->datePicker->setDate(QDateTime(QDate(2026, 12, 14), QTime(14, 5)));
    screen->customPicker->doneAction();
    // The sheet closes some time after the button's action, so the test waits for that before it
    // reads the field.
    settle([this] { return !screen->customPicker; });
    EXPECT_EQ(field("Ready_At").data, "2026-12-14 02:05 PM");
    CustomFieldsCell *ready = cell("Ready_At");
    ASSERT_TRUE(ready);
    // Only the year and the time are looked for, which leaves the arrangement of the displayed
    // date open.
    EXPECT_TRUE(ready->detailView->toPlainText().contains("2026")) << ready->detailView->toPlainText().toStdString();
    EXPECT_TRUE(ready->detailView->toPlainText().contains("02:05 PM")) << ready->detailView->toPlainText().toStdString();

    screen->showCustomDatePicker(field("Ready_At"), index("Ready_At"));
    // The field holds a value at this point, so the cancel is seen to remove it and not merely to
    // leave an empty field alone.
    screen->customPicker->cancelAction();
    settle([this] { return !screen->customPicker; });
    EXPECT_EQ(field("Ready_At").data, "");
    // isVisibleTo asks whether the label would show if the cell did, so the result does not depend
    // on the window being on screen.
    EXPECT_TRUE(ready->placeholderLabel->isVisibleTo(ready));
    const QList<QJsonObject> sent = sentFields();
    // The cancel is sent as well, as an update with empty data.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("data").toString(), "2026-12-14 02:05 PM");
    EXPECT_EQ(sent[1].value("data").toString(), "");
}

TEST_F(FieldValues, AChoiceSwapsTheConditionalRowsAndCarriesItsParentsKeys)
{
    // Box is chosen, so its two members are open from the start. Gift_Wrap brings a third level:
    // with "1" as its value its only group, Ribbon, is open too.
    const QJsonObject packaging = conditionalJSON(
        "Packaging", "Conditional-Dropdown", "Box",
        {{"Bag", QJsonArray{fieldJSON("Bag_Count", "Number", "1")}},
         {"Box", QJsonArray{fieldJSON("Box_Size", "Dropdown", "M"),
                            conditionalJSON("Gift_Wrap", "Conditional-Checkbox", "1",
                                            {{"Ribbon", QJsonArray{fieldJSON("Ribbon_Colour", "Text", "Red")}}})}}});
    // Arrays and objects taken out of a QJsonObject are copies. Adding options to Box_Size
    // therefore means unpacking down to it and writing each level back, innermost first; a skipped
    // level would lose the change.
    QJsonObject sizes = packaging;
    QJsonArray boxItems = sizes["child_items"].toArray();
    QJsonObject box = boxItems[1].toObject();
    QJsonArray members = box["items"].toArray();
    QJsonObject size = members[0].toObject();
    size.insert("dropdown", QJsonArray{QJsonObject{{"value", "S"}, {"id", 1}}, QJsonObject{{"value", "M"}, {"id", 2}}});
    members[0] = size;
    box["items"] = members;
    boxItems[1] = box;
    sizes["child_items"] = boxItems;
    ASSERT_TRUE(openWith({sizes, fieldJSON("Tail", "Text")}));
    ASSERT_EQ(labels(), (QStringList{"Packaging", "Box_Size", "Gift_Wrap", "Ribbon_Colour", "Tail"}));

    // A plain drop-down under the parent names the parent and its option.
    ASSERT_TRUE(cell("Box_Size"));
    screen->applyDropdownChoice("S", index("Box_Size"), 0);
    // The same option again changes nothing.
    screen->applyDropdownChoice("S", index("Box_Size"), 0);
    // The parent itself: the old option's rows go, nested ones too, and the new ones come in.
    ASSERT_TRUE(cell("Packaging"));
    // The picker reports the row it showed after a search; the option's group is found by its text.
    screen->didSelectItem("Bag", index("Packaging"), false, 0, 3);
    // Three rows leave for one: Box_Size, Gift_Wrap and the Ribbon_Colour nested under it go, and
    // Bag_Count comes in ahead of Tail.
    EXPECT_EQ(labels(), (QStringList{"Packaging", "Bag_Count", "Tail"}));
    // Bag is option 0 of two, and that position is remembered, not the 3 that was passed in.
    EXPECT_EQ(field("Packaging").previosSelecDRPDUnderCondDropDIndex, 0);
    EXPECT_EQ(fieldSections(), (QList<S>{S::conditionalDropdown, S::number, S::text}));

    const QList<QJsonObject> sent = sentFields();
    // Three choices were made but two requests went out, as the repeated S sent nothing.
    ASSERT_EQ(sent.size(), 2);
    // For a field inside a group the three labels go from the outside in: the parent, the option
    // that opened the group, then the field itself.
    EXPECT_EQ(sent[0].value("custom_field_label").toString(), "Packaging");
    EXPECT_EQ(sent[0].value("child_label").toString(), "Box");
    EXPECT_EQ(sent[0].value("item_label").toString(), "Box_Size");
    EXPECT_EQ(sent[0].value("data").toString(), "S");
    // A top-level parent goes with its own label only.
    EXPECT_EQ(sent[1].value("custom_field_label").toString(), "Packaging");
    EXPECT_EQ(sent[1].value("data").toString(), "Bag");
    EXPECT_FALSE(sent[1].contains("child_label") || sent[1].contains("item_label"));
}

TEST_F(FieldValues, ADropDownWithoutOptionsSaysSoAndAnotherOpensItsPicker)
{
    QJsonObject lonely = conditionalJSON("Lonely", "Conditional-Dropdown", "", {{"Only", QJsonArray{}}});
    // The option list is taken away but the group named Only stays, so the message depends on the
    // list of options and not on the groups.
    lonely.remove("dropdown");
    QJsonObject tray = fieldJSON("Tray_Size", "Dropdown", "Large");
    tray.insert("dropdown", QJsonArray{QJsonObject{{"value", "Small"}, {"id", 1}}, QJsonObject{{"value", "Large"}, {"id", 2}}});
    ASSERT_TRUE(openWith({lonely, tray}));

    screen->openDropdownFieldAfterDelay(index("Lonely"));
    // The two steps bracket the delay: nothing has happened at 0.4 seconds, and the message is
    // there by 0.5.
    kit::Clock::advance(0.4);
    EXPECT_TRUE(messages.isEmpty());
    kit::Clock::advance(0.1);
    EXPECT_EQ(messages.value(0), "No data found");
    EXPECT_FALSE(screen->drowDownWithSearch);

    screen->openDropdownField(index("Tray_Size"));
    ASSERT_TRUE(screen->drowDownWithSearch);
    EXPECT_EQ(screen->drowDownWithSearch->itemArray, (QStringList{"Small", "Large"}));
    // The picker carries the field's index as its tag, the same index that didSelectItem takes to
    // find the field.
    EXPECT_EQ(screen->drowDownWithSearch->tag, index("Tray_Size"));
    // A cancelled picker changes nothing and lets the cell be tapped again.
    ASSERT_TRUE(cell("Tray_Size"));
    screen->didSelectItem(QString(), index("Tray_Size"), true, 0, 0);
    EXPECT_FALSE(screen->drowDownWithSearch);
    EXPECT_EQ(field("Tray_Size").data, "Large");
    // With this attribute set, Qt would pass mouse events by the text view, so it must be off
    // again after a cancel.
    EXPECT_FALSE(cell("Tray_Size")->detailView->testAttribute(Qt::WA_TransparentForMouseEvents));
    screen->didSelectItem("Small", index("Tray_Size"), false, 0, 0);
    EXPECT_EQ(field("Tray_Size").data, "Small");
    // The cell is fetched anew on each pass, so the wait does not depend on one cell object
    // surviving a redraw.
    settle([this] { return cell("Tray_Size")->detailView->toPlainText() == "Small"; });
    EXPECT_EQ(cell("Tray_Size")->detailView->toPlainText(), "Small");
}

TEST_F(FieldValues, TheTableEditorOpensForTheFieldReadOnlyWhenFinished)
{
    // The same steps run for an open task and a finished one; status 2 is the one that must set
    // taskStatus on the editor.
    for (const qint64 status : {4, 2}) {
        ASSERT_TRUE(openWith({fieldJSON("Tail", "Text"), fieldJSON("Shelf_Check", "Table", QJsonObject{})}, status));
        screen->presentTaskTableController(index("Shelf_Check"));
        settle([this] { return screen->presentedViewController(); });
        auto *table = qobject_cast<TaskTableController *>(screen->presentedViewController());
        ASSERT_TRUE(table);
        // Tail comes first, so the table field is at index 1. A position that counted the fixed
        // sections as well would not match.
        EXPECT_EQ(table->selectedIndex, 1);
        EXPECT_EQ(table->jobId, 990001);
        EXPECT_EQ(table->jobStatus, status);
        EXPECT_EQ(table->taskStatus, status == 2);
        ASSERT_TRUE(table->closureReloadTbl);
        // The editor is closed before the detail screen under it, and the events are settled so
        // that the next round opens on a clean stack.
        screen->dismiss(false);
        home->dismiss(false);
        settle();
    }
}

TEST_F(FieldValues, AVoiceNoteRemovalReplyClearsTheFieldOrSaysWhy)
{
    ASSERT_TRUE(openWith({fieldJSON("Voice_Memo", "Audio", QJsonArray{"sim://attachments/voice-note.m4a"})}));
    CustomFields &memo = field("Voice_Memo");
    // The list of recordings is filled by hand so that there is an entry to keep or to remove.
    memo.addedAudioArray = {"sim://attachments/voice-note.m4a"};
    // Set beforehand, so that the check after the reply shows the flag being cleared even when the
    // removal failed.
    task->isAudioDownloading = true;

    // audioDeleted returns the reply handler, which is called here directly. The first argument is
    // true in both calls, so the status alone decides: 201 keeps the recording and 200 removes it.
    screen->uploads->audioDeleted(screen->fieldTarget(0))(true, {{"status", 201}});
    EXPECT_EQ(messages.value(0), "Unable to process the request. Please try again");
    EXPECT_FALSE(task->isAudioDownloading);
    EXPECT_EQ(memo.addedAudioArray.size(), 1);

    screen->uploads->audioDeleted(screen->fieldTarget(0))(true, {{"status", 200}});
    EXPECT_TRUE(memo.addedAudioArray.isEmpty());
    EXPECT_TRUE(memo.data.isEmpty());
}

} // namespace
} // namespace drovel::test
