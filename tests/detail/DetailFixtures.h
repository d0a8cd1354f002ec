#pragma once
#include "detail/DetailModel.h"
#include "detail/JobDetailsDelegate.h"
#include "model/CustomFields.h"
#include "detail/NotesModelDelegate.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "support/BannerMessages.h"

#include <QJsonObject>
#include <QStringList>

namespace drovel::test {

// Makes a custom field whose label and display name are the same text. The members are set
// directly after parsing, so the result does not depend on how the JSON constructor reads them.
inline CustomFieldsPtr field(const QString &type, const QString &label = QStringLiteral("Field"),
                             const QString &data = QString())
{
    auto f = CustomFields::initWithJSON(QJsonObject{{"label", label}, {"display_name", label}});
    f->dataType = type;
    f->label = label;
    f->displayLabelName = label;
    f->data = data;
    // The default is app side 1; a test that wants the other look, such as the locked telephone
    // field, overwrites it with 0.
    f->appSide = QStringLiteral("1");
    return f;
}

// Makes one optional-field rule. openTask uses value 0 for switched off, and tests pass 1 to
// switch a rule on.
inline AppOptionalFieldsPtr rule(qint64 value, bool required = false)
{
    auto r = std::make_shared<AppOptionalFields>(QJsonObject{});
    r->value = value;
    r->required = required;
    return r;
}

// An open task of the signed-in agent (user 7) at the status, with no rules switched on.
inline TaskPtr openTask(qint64 status, qint64 jobType = 1)
{
    // Job 4101 of user 7. The values are also assigned below, so they hold whatever the JSON
    // constructor makes of its input.
    auto task = std::make_shared<TasksAssignedToDate>(QJsonObject{{"job_id", 4101}, {"user_id", 7}});
    task->jobStatus = status;
    task->jobType = jobType;
    task->jobId = 4101;
    task->userId = 7;
    // The loop runs over the addresses of the rule members so that it can replace the pointers
    // themselves. Each gets an object of its own, so switching one rule on in a test leaves the
    // other six off.
    for (AppOptionalFieldsPtr *r : {&task->noteOptionalField, &task->signatureOptionalField, &task->imageOptionalField,
                                    &task->scannerOptionalField, &task->arrivedOptionalField, &task->acceptOptionalField,
                                    &task->maskingOptionalField})
        *r = rule(0);
    // An empty list, as opposed to no list at all, so that code reading through the optional finds
    // something there.
    task->customFieldArray = QList<CustomFieldsPtr>();
    task->customerUsername = QStringLiteral("Ada Lovelace");
    task->customerPhone = QStringLiteral("+44 7700 900123");
    task->jobAddress = QStringLiteral("12 Harbour Street, Bristol");
    task->jobLatitude = QStringLiteral("51.4545");
    task->jobLongitude = QStringLiteral("-2.5879");
    // Makes this the selected task. Tests keep the returned pointer and change the same object
    // that the model reads.
    Singleton::shared().selectedTaskDetails = task;
    return task;
}

// Replaces the current agent with a bare profile holding just the two ids; whatever a test set
// through changeAgent is gone afterwards.
inline std::shared_ptr<FleetInfoDetails> signInAgent(qint64 userId = 7)
{
    auto agent = std::make_shared<FleetInfoDetails>(QJsonObject{});
    agent->userId = userId;
    agent->fleetId = 55;
    Singleton::shared().fleetDetails = agent;
    return agent;
}

// Changes the signed-in agent's profile (the profile is replaced as a whole, as the app does).
template <typename Change>
void changeAgent(Change change)
{
    // Works on a copy, so code still holding the previous profile sees no change halfway. The
    // loaded pointer is dereferenced, so an agent must already be signed in.
    auto agent = std::make_shared<FleetInfoDetails>(*Singleton::shared().fleetDetails.load());
    change(*agent);
    Singleton::shared().fleetDetails = agent;
}

// Collects the label of each field in list order, not its dataType, so expectations have to be
// written in labels.
inline QStringList typesOf(const QList<CustomFieldsPtr> &list)
{
    QStringList types;
    for (const CustomFieldsPtr &f : list)
        types << f->label;
    return types;
}

// Records what the model asks of its screen.
class FakeScreen : public NotesModelDelegate {
public:
    // Requests without details of their own are kept as short words in the order made; deletions,
    // scans and sends have typed lists below.
    QStringList calls;
    QStringList expired;
    QString lastLink;
    QList<std::pair<int, ADDED_DETAILS_TYPE>> deletions;
    QList<kit::IndexPath> scans;
    QList<ADDED_DETAILS_TYPE> sent;
    QList<ADDED_DETAILS_TYPE> keptOffline;

    void showNoInternetView() override { calls << QStringLiteral("noInternet"); }
    void showCallSheet(const QUrl &link, int) override
    {
        calls << QStringLiteral("callSheet");
        // Stored percent-encoded, so a space in the link appears as %20 in the expected text.
        lastLink = link.toString(QUrl::FullyEncoded);
    }
    void messageCustomer() override { calls << QStringLiteral("message"); }
    void checkVideoCallPermissions() override { calls << QStringLiteral("videoPermissions"); }
    void presentVideoCall() override { calls << QStringLiteral("presentVideo"); }
    void askOpenWebDirections(const QString &, const QString &, double, double, double, double) override
    {
        calls << QStringLiteral("webDirections");
    }
    void showSessionExpiredAlert(const QString &message) override
    {
        calls << QStringLiteral("sessionExpired");
        expired << message;
    }
    // The row comes first and the kind second, so deleting note 1 is recorded as 1 with
    // text_deleted.
    void deleteNoteOrBarcode(int row, ADDED_DETAILS_TYPE kind) override { deletions << std::make_pair(row, kind); }
    void scanBarcodeWithCameraCheck(const kit::IndexPath &path) override { scans << path; }
    // Nothing is sent and no answer comes back, so a send stays in flight until the test reports
    // its end to the model.
    void syncThenAddTaskDetail(const QString &, const QString &, ADDED_DETAILS_TYPE kind) override { sent << kind; }
    void keepNoteRowOffline(ADDED_DETAILS_TYPE kind) override { keptOffline << kind; }
};

// The sheet's owner, telling what it was asked, one line per request.
struct SheetOwner : JobDetailsDelegate {
    QStringList calls;
    // Lines are a word followed by the arguments in the order given, so openDocumentMenu(3) is
    // kept as "documents 3". Enum values appear as their integers.
    void say(const QString &what) { calls << what; }
    void toggleDetailSheet() override { say("toggle"); }
    void moveSheetForCaptureView() override { say("move aside"); }
    void showSignatureView(ImageType type, int index) override { say(QStringLiteral("signature %1 %2").arg(int(type)).arg(index)); }
    void showAudioRecorder(int field) override { say(QStringLiteral("recorder %1").arg(field)); }
    void imageHeaderAction(ImageType type, int tag) override { say(QStringLiteral("picker %1 %2").arg(int(type)).arg(tag)); }
    void showNoInternetView() override { say("no network"); }
    void openDocumentMenu(int field) override { say(QStringLiteral("documents %1").arg(field)); }
    // The flag is written as a number: field 2 being selected reads "checkbox 2 1" and deselected
    // "checkbox 2 0".
    void toggleCheckboxField(int field, bool selected) override { say(QStringLiteral("checkbox %1 %2").arg(field).arg(selected)); }
    void updateChecklistField(int field, int row) override { say(QStringLiteral("checklist %1 %2").arg(field).arg(row)); }
    void presentTaskTableController(int field) override { say(QStringLiteral("table %1").arg(field)); }
    void showTaskEarnings() override { say("earnings"); }
    // The item comes before the field here, as in deleteImageActionFromCustomField, while the
    // text, checkbox and checklist lines start with the field.
    void showImagesPreview(int item, int field, ImageType type) override
    {
        say(QStringLiteral("preview %1 %2 %3").arg(item).arg(field).arg(int(type)));
    }
    void confirmImageDelete(int index) override { say(QStringLiteral("confirm delete %1").arg(index)); }
    void deleteImageActionFromCustomField(int item, int field, ImageType type) override
    {
        say(QStringLiteral("delete %1 %2 %3").arg(item).arg(field).arg(int(type)));
    }
    void showCustomDatePicker(CustomFields &, int field) override { say(QStringLiteral("date %1").arg(field)); }
    void openDropdownFieldAfterDelay(int field) override { say(QStringLiteral("dropdown %1").arg(field)); }
    // The second argument is not recorded, so a test cannot tell from this line which field the
    // call came from.
    void callTelephoneField(const QString &number, int) override { say("call " + number); }
    void composeMail(const QString &address) override { say("mail " + address); }
    // The text is joined on after the field number is filled in, so a percent sign and digit in it
    // stay as typed. Empty text leaves a line ending in a space.
    void saveTextCustomField(int field, const QString &text, std::optional<int>, const QString &) override { say(QStringLiteral("text %1 ").arg(field) + text); }
    void saveNotesCustomField(int field, const QString &text) override { say(QStringLiteral("barcode %1 ").arg(field) + text); }
};

} // namespace drovel::test
