#pragma once
#include "state/Constants.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace kit {
class ViewController;
}

namespace drovel {

class CustomFields;

// The sign-up template as the form shows it: one section per field whose data type has a row, in
// template order, then the team section when the platform asks for a team. Each section keeps the
// index of its field, so a field without a row shifts no later section. Also decides, before the
// template is sent, which required fields are still empty.
class SignupModel {
public:
    QList<DETAIL_SECTION> sections;
    // The template position of each section's field; -1 for the team section.
    QList<int> fieldIndexes;

    // Builds the sections from the agent's template; run once, on an empty model.
    void setUpSections();
    // True when the template may be sent; otherwise the agent has been told why (an alert over the
    // screen, or the upload banner).
    bool checkMandatoryFields(kit::ViewController *screen = nullptr);
    // Empty when nothing is missing, "Uploading" while an upload runs (the banner is up), else the
    // message listing the missing fields.
    QString mandatoryFieldsMissing();

    // The field a section shows; null for the team section or a section out of range.
    std::shared_ptr<CustomFields> field(int section) const;
    // The section showing the template field at that position; -1 when it has none.
    int sectionOfField(int fieldIndex) const;
    std::optional<int> teamsSection() const;

    // The section kind of a data type; none for a type without a row.
    static std::optional<DETAIL_SECTION> sectionKind(const QString &dataType);
    // The agent's template fields, in order (empty without an agent or a template).
    static QList<std::shared_ptr<CustomFields>> templateFields();
};

} // namespace drovel
