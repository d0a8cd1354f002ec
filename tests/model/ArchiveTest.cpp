/*
 * Checks that tasks, custom fields and the small records survive being archived as CBOR and read
 * back. Whole tasks pass through their archived form, while single records go from their map
 * straight to the unarchiver. Tests that need a damaged or older archive edit that map or load
 * stored bytes. Three outcomes are kept apart throughout: a value that comes back, one that comes
 * back absent, and one that takes its default.
 */
#include "ModelFixtures.h"

#include "kit/core/Clock.h"
#include "kit/core/KeyedArchiver.h"
#include "model/ArchiveSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace drovel;
using drovel::test::archiveRoundTrip;
using drovel::test::fixture;
using drovel::test::fieldNamed;
using drovel::test::fixtureTask;

namespace {
// A task archive with some keys taken out or replaced.
TaskPtr fromEdited(const TasksAssignedToDate &task, const std::function<void(QCborMap &)> &edit)
{
    // The edit is made between archiving and encoding, so the changed task is read by the same
    // unarchive() that reads a whole one.
    QCborMap map = archive::record(task).toMap();
    edit(map);
    return TasksAssignedToDate::unarchive(QCborValue(map).toCbor());
}

// T needs a constructor that takes an unarchiver. The map is handed over without being encoded to
// bytes, so this checks the record's keys and values, not the byte form.
template <typename T>
std::shared_ptr<T> recordRoundTrip(const T &r)
{
    return std::make_shared<T>(kit::KeyedUnarchiver(archive::record(r).toMap()));
}

// Compares two fields value by value and calls itself for the fields nested in itemsData.
// Checklists and barcodes are compared by count and captions by presence alone, so a change inside
// those lists goes unnoticed here. Both fields must have a table record, as it is dereferenced.
void expectSameField(const CustomFields &a, const CustomFields &b)
{
    EXPECT_EQ(a.appSide, b.appSide);
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.dataType, b.dataType);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.displayLabelName, b.displayLabelName);
    EXPECT_EQ(a.required, b.required);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.dropdown, b.dropdown);
    EXPECT_EQ(a.chliditems, b.chliditems);
    EXPECT_EQ(a.fleetData, b.fleetData);
    EXPECT_EQ(a.input, b.input);
    EXPECT_EQ(a.imageArray, b.imageArray);
    EXPECT_EQ(a.checklistDictionary, b.checklistDictionary);
    EXPECT_EQ(a.checklistArray.size(), b.checklistArray.size());
    EXPECT_EQ(a.barcodeArray.size(), b.barcodeArray.size());
    EXPECT_EQ(a.taskTableData->detailArray, b.taskTableData->detailArray);
    EXPECT_EQ(a.templateName, b.templateName);
    EXPECT_EQ(a.sync, b.sync);
    EXPECT_EQ(a.timestamp, b.timestamp);
    EXPECT_EQ(a.captionArray.has_value(), b.captionArray.has_value());
    EXPECT_EQ(a.attribute, b.attribute);
    EXPECT_EQ(a.addedAudioArray, b.addedAudioArray);
    EXPECT_EQ(a.addedDocumentArray, b.addedDocumentArray);
    EXPECT_EQ(a.addedSignatureArray, b.addedSignatureArray);
    EXPECT_EQ(a.before_start, b.before_start);
    EXPECT_EQ(a.expiryDate, b.expiryDate);
    EXPECT_EQ(a.isConditionalDropDown, b.isConditionalDropDown);
    EXPECT_EQ(a.isNestedConditional, b.isNestedConditional);
    // Presence is compared first, because the nested comparison below is skipped when either side
    // has no items.
    EXPECT_EQ(a.itemsData.has_value(), b.itemsData.has_value());
    if (a.itemsData && b.itemsData) {
        // The sizes must agree before the lists are indexed together. A failed assertion leaves
        // only this call, so a mismatch in a nested field does not stop the outer comparison.
        ASSERT_EQ(a.itemsData->size(), b.itemsData->size());
        for (qsizetype i = 0; i < a.itemsData->size(); ++i) {
            ASSERT_EQ(a.itemsData->at(i).size(), b.itemsData->at(i).size());
            for (qsizetype j = 0; j < a.itemsData->at(i).size(); ++j)
                expectSameField(*a.itemsData->at(i)[j], *b.itemsData->at(i)[j]);
        }
    }
}
} // namespace

TEST(TaskArchive, FixturesComeBackWhole)
{
    for (const char *name : {"pickup", "delivery", "appointment"}) {
        SCOPED_TRACE(name);
        const auto t = fixtureTask(name);
        const auto back = archiveRoundTrip(*t);
        // A failed read gives a null pointer, which the comparisons below would dereference.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->jobId, t->jobId);
        EXPECT_EQ(back->jobType, t->jobType);
        EXPECT_EQ(back->deliveryJobId, t->deliveryJobId);
        EXPECT_EQ(back->customerPhone, t->customerPhone);
        EXPECT_EQ(back->jobTimeInTwelveHoursFormat, t->jobTimeInTwelveHoursFormat);
        EXPECT_EQ(back->jobPickupDateTimeInTwelveHoursFormat, t->jobPickupDateTimeInTwelveHoursFormat);
        EXPECT_EQ(back->travelledDistance, t->travelledDistance);
        EXPECT_EQ(back->travelledTime, t->travelledTime);
        EXPECT_EQ(back->barcode, t->barcode);
        EXPECT_EQ(back->job_capacity, t->job_capacity);
        EXPECT_EQ(back->createdBy, t->createdBy);
        EXPECT_EQ(back->isOTPGenerated, t->isOTPGenerated);
        EXPECT_EQ(back->orderId, t->orderId);
        EXPECT_EQ(back->invoiceHtml, t->invoiceHtml);
        EXPECT_EQ(back->referenceImageArray, t->referenceImageArray);
        EXPECT_EQ(back->related_job_indexes, t->related_job_indexes);
        EXPECT_EQ(back->beforeStart, t->beforeStart);
        EXPECT_EQ(back->isAllFieldsBeforeStart, t->isAllFieldsBeforeStart);
        EXPECT_EQ(back->broadcast_type, t->broadcast_type);
        EXPECT_EQ(back->appOptionalFieldArray->size(), t->appOptionalFieldArray->size());
        EXPECT_EQ(back->arrivedOptionalField->value, t->arrivedOptionalField->value);
        EXPECT_EQ(back->noteOptionalField->required, t->noteOptionalField->required);
        EXPECT_EQ(back->addedNotesArray->size(), t->addedNotesArray->size());
        EXPECT_EQ(back->addedImagesArray->size(), t->addedImagesArray->size());
        EXPECT_EQ(back->addedCaptionArray->size(), t->addedCaptionArray->size());
        // Asserted, not just expected, since the loop indexes both lists by the same position.
        ASSERT_EQ(back->customFieldArray->size(), t->customFieldArray->size());
        for (qsizetype i = 0; i < t->customFieldArray->size(); ++i)
            expectSameField(*back->customFieldArray->at(i), *t->customFieldArray->at(i));
        // Values the archive leaves out but the others determine are worked out again.
        EXPECT_EQ(back->isAddPoolSort, t->isAddPoolSort);
        EXPECT_EQ(back->returnDelivery, t->returnDelivery);
    }
}

// Archives written before fields left their defaults out, as devices keep them: each spells every
// key, the empty table record included. They read as the task they were made from, and write anew
// in the short form, which reads back the same.
TEST(TaskArchive, ArchivesSpellingEveryKeyReadTheSame)
{
    for (const char *name : {"pickup", "delivery"}) {
        SCOPED_TRACE(name);
        const QByteArray stored = fixture(QStringLiteral("archives/%1-every-key.cbor").arg(QLatin1String(name)));
        const auto old = TasksAssignedToDate::unarchive(stored);
        ASSERT_TRUE(old);
        const auto t = fixtureTask(QLatin1String(name));
        // Comparing the records covers whatever the archive holds in one step; the field loop
        // below adds values checked on the objects themselves.
        EXPECT_EQ(archive::record(*old), archive::record(*t));
        for (qsizetype i = 0; i < t->customFieldArray->size(); ++i)
            expectSameField(*old->customFieldArray->at(i), *t->customFieldArray->at(i));
        EXPECT_EQ(old->returnDelivery, t->returnDelivery);

        const QByteArray rewritten = old->archivedData();
        // The short form has to save over a third: 3000 stored bytes would have to shrink below
        // 2000.
        EXPECT_LT(rewritten.size(), stored.size() * 2 / 3);
        const auto back = TasksAssignedToDate::unarchive(rewritten);
        ASSERT_TRUE(back);
        EXPECT_EQ(archive::record(*back), archive::record(*old));
    }
}

TEST(TaskArchive, AbsentValuesStayAbsent)
{
    // A task made from an empty object has no status to begin with; the resets then take away
    // further values, so that absence itself is what gets archived.
    auto t = TasksAssignedToDate::initWithJSON(QJsonObject());
    t->addedNotesArray.reset();
    t->travelledDistance.reset();
    t->job_capacity.reset();
    t->customerComment.reset();
    t->imageUploadingStatus.reset();
    const auto back = archiveRoundTrip(*t);
    EXPECT_FALSE(back->jobStatus);
    EXPECT_FALSE(back->travelledDistance);
    EXPECT_FALSE(back->addedNotesArray);
    EXPECT_FALSE(back->customerComment);
    EXPECT_FALSE(back->imageUploadingStatus);
    // Unlike the others, an absent capacity does not stay absent but reads back as 0.
    EXPECT_EQ(back->job_capacity, 0);
    // The custom fields were not reset, so they come back as a list that is present and empty,
    // which is not the same as no list.
    EXPECT_TRUE(back->customFieldArray && back->customFieldArray->isEmpty());
}

TEST(TaskArchive, ValuesLeftOutTakeTheirInitialValues)
{
    auto t = fixtureTask("delivery");
    // These values differ from the initial ones, so a value that slipped into the archive would
    // show up below.
    t->routeValue = 3;
    t->jobStatusLocallyChanged = 2;
    t->barCodeVerified = 1;
    t->exportTaskLocalURL = "/tmp/x.pdf";
    const QDateTime made = t->jobCreationTime;
    // Puts a minute between making the task and reading it back, so the two creation times can be
    // told apart.
    kit::Clock::advance(60);
    const auto back = archiveRoundTrip(*t);
    EXPECT_EQ(back->routeValue, 0);
    EXPECT_EQ(back->jobStatusLocallyChanged, -1);
    EXPECT_EQ(back->barCodeVerified, 0);
    EXPECT_FALSE(back->exportTaskLocalURL);
    EXPECT_EQ(back->veskCustomerId, QString());
    // The creation time is that of the object read back, not of the archived one, hence exactly 60
    // s later.
    EXPECT_EQ(back->jobCreationTime, made.addSecs(60));
    // Not lost like the values above: it is worked out again from what the archive does hold.
    EXPECT_TRUE(back->returnDelivery);
}

TEST(TaskArchive, MissingOrMistypedEntries)
{
    const auto t = fixtureTask("pickup");
    struct Case {
        const char *key;
        // An empty pair of braces in the table makes a default QCborValue, which is undefined, and
        // so asks for removal.
        QCborValue replacement; // undefined: the key is removed
        std::function<void(const TasksAssignedToDate &)> check;
    };
    // A missing entry takes its field's default, which need not be zero: isOTPGenerated reads as
    // 1. A number spelled as text is not converted, so jobId is absent and createdBy is 0. A list
    // holding a record of the wrong class is given up whole, as the images show, while a custom
    // field with nothing but its class name is kept.
    const Case cases[] = {
        {"isOTPGenerated", {}, [](auto &b) { EXPECT_EQ(b.isOTPGenerated, 1); }},
        {"isAllFieldsBeforeStart", {}, [](auto &b) { EXPECT_FALSE(b.isAllFieldsBeforeStart); }},
        {"name", {}, [](auto &b) { EXPECT_EQ(b.name, QString()); }},
        {"orderId", {}, [](auto &b) { EXPECT_EQ(b.orderId, QString()); }},
        {"invoiceHtml", {}, [](auto &b) { EXPECT_EQ(b.invoiceHtml, QString()); }},
        {"acceptOptionalField", {}, [](auto &b) { EXPECT_EQ(b.acceptOptionalField->label, QString()); }},
        {"jobId", QCborValue("51001"), [](auto &b) { EXPECT_FALSE(b.jobId); }},
        {"createdBy", QCborValue("4"), [](auto &b) { EXPECT_EQ(b.createdBy, 0); }},
        {"job_capacity", {}, [](auto &b) { EXPECT_EQ(b.job_capacity, 0); }},
        {"deletedNotesArray", QCborValue(7), [](auto &b) { EXPECT_TRUE(b.deletedNotesArray.isEmpty()); }},
        {"addedImagesArray", QCborArray{QCborMap{{QStringLiteral("$class"), "Caption"}}},
         [](auto &b) { EXPECT_FALSE(b.addedImagesArray); }},
        {"customFieldArray", QCborArray{QCborMap{{QStringLiteral("$class"), "CustomFields"}}},
         [](auto &b) {
             ASSERT_EQ(b.customFieldArray->size(), 1); // a damaged field reads with its defaults
             EXPECT_EQ(b.customFieldArray->at(0)->dataType, QString());
             // The table record exists even when the archive has none, so code that dereferences
             // it, as expectSameField does, needs no check.
             EXPECT_TRUE(b.customFieldArray->at(0)->taskTableData);
         }},
        {"offlineConditinalData", QCborArray{1}, [](auto &b) { EXPECT_TRUE(b.offlineConditinalData.isEmpty()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const auto back = fromEdited(*t, [&](QCborMap &m) {
            if (c.replacement.isUndefined())
                m.remove(QString::fromLatin1(c.key));
            else
                m.insert(QString::fromLatin1(c.key), c.replacement);
        });
        // One bad entry costs only its own value; the rest of the task still reads.
        ASSERT_TRUE(back);
        c.check(*back);
    }
    // Bytes that are no archive give null.
    EXPECT_FALSE(TasksAssignedToDate::unarchive(QByteArray("garbage")));
    // So does a well-formed record of another class: a caption is not taken for a task.
    EXPECT_FALSE(TasksAssignedToDate::unarchive(archive::record(Caption(QJsonObject())).toCbor()));
}

TEST(CustomFieldArchive, ValuesLeftOutAndAbsentOnes)
{
    auto f = CustomFields::initWithJSON(QJsonDocument::fromJson(R"({"label": "x", "data_type": "Dropdown",
        "dropdown": [{"value": "a", "id": 1}]})").object());
    // The next three values are left out of the archive and are set here to something other than
    // their initial values. The three resets after them test absence instead.
    f->addedLocalAudioArray << "/tmp/a.m4a";
    f->showChecklistRows = true;
    f->previosSelecDRPDUnderCondDropDIndex = 2;
    f->sync.reset();
    f->attribute.reset();
    f->required.reset();
    const auto back = recordRoundTrip(*f);
    // Covers the reset values as well, since two absent optionals compare equal.
    expectSameField(*back, *f);
    // The drop-down rows come back, as the comparison above shows, but this list of their ids does
    // not.
    EXPECT_TRUE(back->dropdownIds.isEmpty());
    EXPECT_TRUE(back->addedLocalAudioArray.isEmpty());
    EXPECT_FALSE(back->showChecklistRows);
    // The initial index is -1 and not 0, which would be a valid first position.
    EXPECT_EQ(back->previosSelecDRPDUnderCondDropDIndex, -1);
    EXPECT_FALSE(back->sync);
    EXPECT_FALSE(back->required);

    // Removing keys from a good record shows how each type of value reads when its key is missing:
    // the label text and the barcode list become empty, while items, captions and timestamp become
    // absent.
    QCborMap map = archive::record(*f).toMap();
    for (const char *key : {"displayLabelName", "items", "barcodeArray", "captionArray", "timestamp"})
        map.remove(QString::fromLatin1(key));
    const CustomFields sparse{kit::KeyedUnarchiver(map)};
    EXPECT_EQ(sparse.displayLabelName, QString());
    EXPECT_FALSE(sparse.itemsData);
    EXPECT_TRUE(sparse.barcodeArray.isEmpty());
    EXPECT_FALSE(sparse.captionArray);
    EXPECT_FALSE(sparse.timestamp);
}

TEST(SmallRecordArchives, RoundTripsKeepAbsence)
{
    auto h = std::make_shared<TaskHistory>(QJsonDocument::fromJson(
        R"({"id": 4, "type": "image_added", "description": "u", "latitude": 1.5, "extra_fields": "c"})").object());
    // The JSON gave no notes; the reset makes sure that absence, not an empty text, is what goes
    // into the archive.
    h->notes.reset();
    const auto hb = recordRoundTrip(*h);
    EXPECT_EQ(hb->IDs, 4);
    EXPECT_EQ(hb->type, QString("image_added"));
    // 1.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(hb->latitude, 1.5);
    EXPECT_EQ(hb->extra_fields, QString("c"));
    EXPECT_FALSE(hb->notes);

    auto rule = std::make_shared<AppOptionalFields>(QJsonObject{{"label", "notes"}, {"value", 3}});
    // Takes away the value the constructor may have filled in, so that the archive and then copy()
    // have an absence to keep.
    rule->required.reset();
    const auto rb = recordRoundTrip(*rule);
    EXPECT_EQ(rb->label, QString("notes"));
    EXPECT_EQ(rb->value, 3);
    EXPECT_FALSE(rb->required);
    // A copy must not turn the absent value into a default either.
    EXPECT_FALSE(rb->copy()->required);

    auto row = ChecklistData::initFromJson(QJsonObject{{"value", "Doors"}, {"check", true}});
    // Only the id is absent, so the checks below show that it does not take the text or the tick
    // with it.
    row->check_id.reset();
    const auto cb = recordRoundTrip(*row);
    EXPECT_EQ(cb->value, QString("Doors"));
    EXPECT_EQ(cb->check, true);
    EXPECT_FALSE(cb->check_id);

    const auto code = BarcodeVerification::initFromJson(QJsonObject{{"data", "1"}, {"is_verified", 1}});
    const auto bb = recordRoundTrip(*code);
    EXPECT_EQ(bb->data, QString("1"));
    // The JSON gives the flag as the number 1 and it reads back as true.
    EXPECT_TRUE(bb->is_verified);
    // The two missing values differ after the round trip: json stays absent, while display_name is
    // an empty text.
    EXPECT_FALSE(bb->json);
    EXPECT_EQ(bb->display_name, QString());
}
