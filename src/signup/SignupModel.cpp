/*
 * Turns the agent's sign-up template into form sections and decides whether the template may be
 * sent. setUpSections fills two parallel lists, and the lookups go from section to field and back
 * through them. The fields stay in the session's agent record and are read again on each call, so
 * the stored indexes hold only while the template keeps its order. Before sending,
 * checkMandatoryFields runs mandatoryFieldsMissing and turns its text into a yes or no.
 */
#include "signup/SignupModel.h"

#include "model/ChecklistData.h"
#include "model/CustomFields.h"
#include "state/FleetInfoDetails.h"
#include "state/SectionKinds.h"
#include "state/Singleton.h"
#include "util/CustomFieldTypes.h"
#include "util/Texts.h"
#include "util/UploadStates.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/ViewController.h"


namespace drovel {

std::optional<DETAIL_SECTION> SignupModel::sectionKind(const QString &dataType)
{
    // The form has no rows for verification or conditional fields.
    const std::optional<DETAIL_SECTION> kind = sectionKindOfDataType(dataType);
    if (kind == DETAIL_SECTION::barcodeVerification || kind == DETAIL_SECTION::conditionalDropdown
        || kind == DETAIL_SECTION::conditionalCheckbox)
        return std::nullopt;
    return kind;
}

// The list is a copy, but its pointers lead to the session's own fields: a change made through one
// is seen by whoever reads the template next.
QList<std::shared_ptr<CustomFields>> SignupModel::templateFields()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    return agent && agent->signup_template_data ? *agent->signup_template_data : QList<std::shared_ptr<CustomFields>>();
}

// With three fields of which the second has no row, and teams on, fieldIndexes becomes 0, 2, -1.
// Both lists are appended to and not cleared, so a second run would double the sections.
void SignupModel::setUpSections()
{
    const QList<std::shared_ptr<CustomFields>> fields = templateFields();
    for (int i = 0; i < fields.size(); ++i) {
        // A null entry gets no section but still counts as a position, which keeps the later
        // indexes right.
        if (!fields[i])
            continue;
        if (const std::optional<DETAIL_SECTION> kind = sectionKind(fields[i]->dataType)) {
            sections << *kind;
            fieldIndexes << i;
        }
    }
    const auto agent = Singleton::shared().fleetDetails.load();
    if (agent && agent->isTeamEnabled == 1) {
        sections << DETAIL_SECTION::teams;
        fieldIndexes << -1;
    }
}

// A section out of range reads as -1, like the team section, and an index past the template's end
// gives null as well.
std::shared_ptr<CustomFields> SignupModel::field(int section) const
{
    const int index = fieldIndexes.value(section, -1);
    return index < 0 ? nullptr : templateFields().value(index);
}

// Asking for -1 finds the team section when there is one, as that is its stored index.
int SignupModel::sectionOfField(int fieldIndex) const { return int(fieldIndexes.indexOf(fieldIndex)); }

std::optional<int> SignupModel::teamsSection() const
{
    const qsizetype at = sections.indexOf(DETAIL_SECTION::teams);
    return at < 0 ? std::nullopt : std::optional<int>(int(at));
}

// Walks the template once and gathers the labels of empty fields. A running upload ends the walk
// at once and its marker replaces whatever was gathered, so the caller has to test for the marker
// before treating the text as a message.
QString SignupModel::mandatoryFieldsMissing()
{
    QString message;
    const auto missing = [&message](const CustomFields &field) {
        // The heading goes in with the first missing field, so an empty message still means that
        // nothing is missing.
        if (message.isEmpty())
            message = QLatin1Char('\n') + customFieldsText() + QLatin1Char('\n');
        message += QStringLiteral("- ") + field.displayLabelName + QLatin1Char('\n');
    };
    const auto stop = [](const QString &banner) {
        Singleton::shared().showErrorMessage(banner, ERROR_TYPE::error);
        return uploadState::uploading;
    };
    for (const std::shared_ptr<CustomFields> &record : templateFields()) {
        if (!record)
            continue;
        CustomFields &field = *record;
        const bool required = field.required.value_or(false);
        const bool agentField = field.appSide == QLatin1String("1");
        const QString &type = field.dataType;
        if (type == QLatin1String("Dropdown")) {
            if (field.fleetData.isEmpty() && required)
                missing(field);
        } else if (type == QLatin1String("Image")) {
            // Tested before the photo count and for optional fields too: the template must not go
            // out while a photo is on its way.
            if (field.fleetData == uploadState::uploading)
                return stop(imageUploadingText());
            if (field.imageArray.isEmpty() && required && agentField)
                missing(field);
        } else if (type == QLatin1String("Checkbox")) {
            // With data "0", an empty fleetData counts as unticked, while fleetData "true" counts
            // as ticked.
            const bool unsetByPlatform = field.data == QLatin1String("false") || field.data == QLatin1String("0");
            const bool unsetByAgent = field.fleetData == QLatin1String("false") || field.fleetData.isEmpty();
            if (unsetByPlatform && unsetByAgent && required && agentField)
                missing(field);
        } else if (fieldType::isDateType(type)
                   || QStringList{"Email", "Number", "Telephone", "Text", "URL", "Barcode"}.contains(type)) {
            // A value from either side is enough, the platform's in data or the agent's in
            // fleetData.
            if (field.data.isEmpty() && field.fleetData.isEmpty() && required && agentField)
                missing(field);
        } else if (type == QLatin1String("Checklist")) {
            // A filled fleetData alone is not enough: at least one item has to be ticked, and an
            // item without a check value counts as unticked.
            const bool anyTicked = std::any_of(field.checklistArray.cbegin(), field.checklistArray.cend(),
                                               [](const ChecklistDataPtr &item) { return item && item->check.value_or(false); });
            if (required && agentField && (field.fleetData.isEmpty() || !anyTicked))
                missing(field);
        } else if (type == QLatin1String("Document") || type == QLatin1String("DocumentWithExpiry")) {
            // "[]" is an empty list written as text. It is cleared in the field itself, so the
            // tests below see it as empty, and the session's record changes with it.
            if (field.data == QLatin1String("[]"))
                field.data.clear();
            if (field.fleetData == QLatin1String("[]"))
                field.fleetData.clear();
            const bool uploading = field.fleetData == uploadState::docUploading;
            if (type == QLatin1String("Document")) {
                if (field.data.isEmpty() && field.fleetData.isEmpty()) {
                    if (required && agentField)
                        missing(field);
                } else if (uploading) {
                    return stop(documentUploadingText());
                }
            } else {
                // An absent expiryDate means no expiry is asked for; a present but empty one is
                // still to be filled in.
                const bool expiryAskedAndEmpty = field.expiryDate && field.expiryDate->isEmpty();
                // An optional document needs its expiry once a file is there: with fleetData
                // filled and expiryDate empty, the field is listed although it is not required.
                if (expiryAskedAndEmpty && agentField && (!field.fleetData.isEmpty() || required))
                    missing(field);
                else if (field.data.isEmpty() && !field.fleetData.isEmpty() && uploading)
                    return stop(documentUploadingText());
            }
        }
    }
    return message;
}

bool SignupModel::checkMandatoryFields(kit::ViewController *screen)
{
    const QString missing = mandatoryFieldsMissing();
    // Without this test first, the marker would be shown as the text of the alert.
    if (missing == uploadState::uploading)
        return false;
    if (missing.isEmpty())
        return true;
    // Without a screen the answer is still no, just without an alert.
    if (screen) {
        auto *alert = new kit::AlertController(fieldMandatoryText(), missing);
        alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::cancel));
        screen->present(alert, true);
    }
    return false;
}

} // namespace drovel
