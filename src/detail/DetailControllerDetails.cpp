// Task details on their way to the platform, and what the replies do to the task: a
// note's id, a task image kept or dropped, the spinner of the row that waited.
#include "detail/DetailController.h"

#include "detail/DetailModel.h"
#include "net/DetailReplies.h"
#include "detail/JobDetailView.h"
#include "fields/NotesCell.h"
#include "widgets/CellButton.h"
#include "model/CustomFields.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Dispatch.h"
#include "kit/ui/Animation.h"

namespace drovel {

using namespace constants;
using colors::themeColor;

namespace {
bool isNoteKind(const QString &type) { return type == QStringLiteral("text_added") || type == QStringLiteral("text_updated"); }
bool isBarcodeKind(const QString &type)
{
    return type == QStringLiteral("barcode_added") || type == QStringLiteral("barcode_updated");
}

} // namespace

// ---- What the answers draw ----

// The row of a note or barcode the answer is about, when its list still holds it.
std::optional<int> DetailController::answeredRow(const TaskDetailAnswer &answer) const
{
    if (!model)
        return std::nullopt;
    if (isNoteKind(answer.type))
        return model->indexOfNote(answer.text, answer.timeStamp);
    if (isBarcodeKind(answer.type))
        return model->indexOfScannedBarcode(answer.text, answer.timeStamp);
    return std::nullopt;
}

// Whatever the answer, a note or barcode row that waited for it stops waiting.
void DetailController::finishAnsweredRow(const TaskDetailAnswer &answer)
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const std::optional<int> row = answeredRow(answer);
    if (!task || !row)
        return;
    const auto &list = isNoteKind(answer.type) ? task->addedNotesArray : task->addedScannerArray;
    if (list && *row < list->size())
        model->noteSendFinished(list->at(*row));
}

void DetailController::noteRowSent(bool note, int row)
{
    const qsizetype section = model ? model->sections.indexOf(note ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode) : -1;
    if (section < 0 || !jobDetailsView || !jobDetailsView->detailsTable)
        return;
    if (auto *cell = qobject_cast<NotesCell *>(jobDetailsView->detailsTable->cellForRow({int(section), row}))) {
        cell->activityIndicator->stopAnimating();
        cell->actionButton->show();
        if (!note)
            cell->actionButton->setSelected(true);
        cell->setDescriptionTakesTouches(true);
    }
}

void DetailController::noteRowRefused(bool note, int row, qsizetype listed)
{
    const qsizetype section = model->sections.indexOf(note ? DETAIL_SECTION::notes : DETAIL_SECTION::barcode);
    if (section < 0 || !jobDetailsView || !jobDetailsView->detailsTable
        || jobDetailsView->detailsTable->numberOfRows(int(section)) == listed)
        return;
    if (auto *cell = qobject_cast<NotesCell *>(jobDetailsView->detailsTable->cellForRow({int(section), row}))) {
        cell->activityIndicator->stopAnimating();
        cell->actionButton->show();
    }
    if (note)
        model->setNotesAddButtonHidden(true);
    else
        model->setBarcodeAddButtonHidden(true);
}

// ---- After a sync pass ----

void DetailController::detailSynced(bool success, const PendingDetail &item)
{
    if (item.kind == ADDED_DETAILS_TYPE::image_added)
        onImageDetailSynced(success, item.timeStamp, item.image, item.imagePath, item.extraText);
    else if (item.kind == ADDED_DETAILS_TYPE::signature_image_added)
        reportDetailSync(success, item);
    else if (item.imagePath.isEmpty())
        onTextDetailSynced(success, item.text, item.timeStamp, item.kind);
    else
        reportDetailSync(success, item);
}

} // namespace drovel
