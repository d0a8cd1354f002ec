// What the field uploads draw on the detail while it shows their task, and the conditional data the
// custom fields send with their values and files.
#include "detail/DetailController.h"

#include "attachments/ImageTableCell.h"
#include "detail/ConditionalFieldData.h"
#include "detail/DetailModel.h"
#include "detail/Logging.h"
#include "detail/JobDetailView.h"
#include "model/CustomFields.h"
#include "state/Singleton.h"

#include <QJsonDocument>

namespace drovel {

// ---- What the uploads draw ----

bool DetailController::shows(const TaskPtr &task) const
{
    // Compares job ids and not pointers, so a reloaded copy of the same task still matches. The
    // given task, this screen and the selection must agree; a screen without a job id shows no
    // task.
    const TaskPtr &selected = Singleton::shared().selectedTaskDetails;
    return task && jobId && task->jobId == jobId && selected && selected->jobId == jobId;
}

// Turns an index in the custom field list into a table section. With 3 sections before the custom
// fields, field 2 is section 5; with no model or no count yet, the index is returned unchanged.
int DetailController::sectionOf(int fieldIndex) const
{
    return fieldIndex + (model ? model->countBeforeCustomFields.value_or(0) : 0);
}

// With counted set, the model must also know how many sections precede the custom fields; until it
// does, sectionOf adds no offset.
bool DetailController::hasFieldModel(bool counted) const
{
    return model && (!counted || model->countBeforeCustomFields);
}

void DetailController::reloadFieldSection(int fieldIndex)
{
    // The -1 says that no option was chosen, so the model inserts no conditional children and just
    // schedules a table reload.
    if (model)
        model->reloadCustomFieldSections(sectionOf(fieldIndex), -1);
}

// True when row 0 of the field's section currently has an image cell. A null or different cell
// fails the cast and gives false.
bool DetailController::drawsImageCell(int fieldIndex) const
{
    return jobDetailsView && jobDetailsView->detailsTable
           && qobject_cast<ImageTableCell *>(jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 0}));
}

// Redraws the whole table, in contrast to reloadFieldSection, which goes through the model and its
// delay.
void DetailController::reloadTableRows()
{
    if (jobDetailsView && jobDetailsView->detailsTable)
        jobDetailsView->detailsTable->reloadData();
}

void DetailController::enableAudioRow(int fieldIndex)
{
    if (jobDetailsView && jobDetailsView->detailsTable)
        if (QWidget *row = jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 1}))
            row->setEnabled(true);
}

// Refreshes the image strip inside the existing cell without reloading the table row. If the
// field, the table or an image cell is missing, nothing is drawn.
void DetailController::reloadCustomFieldCell(int fieldIndex, AttachmentList list)
{
    const CustomFieldsPtr field = customField(fieldIndex);
    if (!field || !jobDetailsView || !jobDetailsView->detailsTable)
        return;
    auto *cell = qobject_cast<ImageTableCell *>(jobDetailsView->detailsTable->cellForRow({sectionOf(fieldIndex), 0}));
    if (!cell)
        return;
    cell->isFromSignUp = false;
    cell->imageCollectionView->reloadData();
    // The list argument picks which of the field's arrays gives the count; a value other than
    // documents or signatures means images.
    const qsizetype count = list == AttachmentList::documents    ? field->addedDocumentArray.size()
                            : list == AttachmentList::signatures ? field->addedSignatureArray.size()
                                                                 : field->imageArray.size();
    // Brings the newest item into view: with 3 items it scrolls to index 2. The test keeps an
    // emptied list from asking for index -1.
    if (count > 0)
        cell->imageCollectionView->scrollToItem({0, int(count - 1)}, kit::ItemListView::ScrollPosition::bottom);
}

// ---- Conditional data ----

DetailController::ConditionalData DetailController::conditionalFieldData(int section) const
{
    // The shared helpers work on section numbers and have no access to the model, so the count of
    // preceding sections is passed with each call, 0 when unknown.
    return conditionalData::conditionalFieldData(section, model ? model->countBeforeCustomFields.value_or(0) : 0);
}

DetailController::ConditionalData DetailController::nestedConditionalData(const QList<int> &conditionalIndices,
                                                                          int governingIndex, int section) const
{
    return conditionalData::nestedConditionalData(conditionalIndices, governingIndex, section,
                                                  model ? model->countBeforeCustomFields.value_or(0) : 0);
}

QPair<QString, QString> DetailController::conditionalFieldLabelAndValue(int fieldIndex) const
{
    return conditionalData::conditionalFieldLabelAndValue(fieldIndex);
}

QString DetailController::checkboxValueText(int fieldIndex) const { return conditionalData::checkboxValueText(fieldIndex); }

// Builds the JSON sent with a value or file of a conditional field. An empty string means that
// there is no conditional data to send.
QString DetailController::conditionalJSONText(int fieldIndex, const QString &image, bool markDeleted) const
{
    const ConditionalData data = conditionalFieldData(sectionOf(fieldIndex));
    // Counted before the image and the delete mark are added, so those two cannot turn incomplete
    // data into a text.
    if (data.size() < 2)
        return QString();
    QJsonObject object;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        object.insert(it.key(), it.value());
    // QJsonObject::insert replaces an existing key, so an image given here wins over one already
    // in the data. The delete mark is the string "1", not a number or boolean.
    if (!image.isEmpty())
        object.insert(QStringLiteral("image"), image);
    if (markDeleted)
        object.insert(QStringLiteral("Delete"), QStringLiteral("1"));
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    qCDebug(lcDetail).noquote() << "JSON string = \n" << text;
    return text;
}

} // namespace drovel
