/*
 * Collects finger strokes into a painter path and turns them into a stored signature, or steers a
 * recording panel that takes the pad's place. Gestures on the pad feed its path, and the first
 * touch of a stroke switches the popup's buttons from their empty state to their signed state.
 * Done, Reset and Cancel branch on isRecordingFlow and on the "selected" properties of the
 * buttons, so those flags must agree with what is on screen. The owner sets imageType and
 * customSignatureIndex before loading or saving, and hears the outcome through delegate.
 */
#include "attachments/SignatureView.h"

#include "attachments/AudioTableViewCell.h"
#include "model/CustomFields.h"
#include "model/TaskDataModel.h"
#include "model/TaskHistory.h"
#include "model/TasksAssignedToDate.h"
#include "net/ImageLoader.h"
#include "net/NetworkingHelper.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Analytics.h"
#include "kit/core/Device.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace drovel {

namespace {

QPointF midpoint(QPointF a, QPointF b) { return (a + b) / 2; }

// A missing task counts as unfinished.
bool isFinished(const TaskPtr &task) { return task && TaskDataModel::isFinishedStatus(task->jobStatus); }

// Gives null for an absent list and for an index outside it, so the default customSignatureIndex
// of -1 simply finds no field.
CustomFieldsPtr fieldAt(const std::optional<QList<CustomFieldsPtr>> &fields, int index)
{
    if (!fields || index < 0 || index >= fields->size())
        return nullptr;
    return fields->at(index);
}

} // namespace

// ---- the pad ----

SignaturView::SignaturView(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, background);
    kit::View::setCornerRadius(this, 15);
    auto *panner = new kit::PanGestureRecognizer(this, [this](kit::GestureRecognizer &g) {
        // The flag is read at each gesture event, so setTakesTouches works at once without
        // removing the recognizers.
        if (!m_takesTouches)
            return;
        switch (g.state()) {
        case kit::GestureRecognizer::State::began:
            pan(Stroke::began, g.location());
            break;
        case kit::GestureRecognizer::State::changed:
            pan(Stroke::changed, g.location());
            break;
        case kit::GestureRecognizer::State::ended:
        // A cancelled gesture closes the stroke just as a lifted finger does; what was drawn
        // stays.
        case kit::GestureRecognizer::State::cancelled:
            pan(Stroke::ended, g.location());
            break;
        default:
            break;
        }
    });
    Q_UNUSED(panner);
    new kit::TapGestureRecognizer(this, [this](kit::GestureRecognizer &g) {
        if (m_takesTouches && g.state() == kit::GestureRecognizer::State::ended)
            tap(g.location());
    });
}

// Gathers points in pts and adds one cubic to the path whenever five are there. ctr is the index
// of the newest point and falls back to 1 as soon as it reaches 4, which keeps it inside the five
// slots.
void SignaturView::pan(Stroke state, QPointF location)
{
    switch (state) {
    case Stroke::began:
        ctr = 0;
        pts[0] = location;
        // Told at the first touch, before the path has gained any segment.
        if (placeDelegate)
            placeDelegate->signatureDrawingBegan();
        break;
    case Stroke::changed:
        ++ctr;
        pts[ctr] = location;
        if (ctr == 4) {
            // The joint is moved halfway between its neighbours so that two cubics meet without a
            // corner. With points at x = 0, 10, 20, 34 and 40 the fourth becomes (20 + 40) / 2 =
            // 30, and the curve runs from 0 to 30 with 10 and 20 as control points.
            pts[3] = midpoint(pts[2], pts[4]);
            path.moveTo(pts[0]);
            path.cubicTo(pts[1], pts[2], pts[3]);
            // The joint and the point after it open the next cubic, so three more moves complete
            // it. In the example it starts at 30 with 40 as its first control point, leaving in
            // the direction in which the last curve arrived.
            pts[0] = pts[3];
            pts[1] = pts[4];
            ctr = 1;
        }
        update();
        break;
    case Stroke::ended:
        path.lineTo(location);
        ctr = 0;
        update();
        break;
    }
}

void SignaturView::tap(QPointF location)
{
    // A two-unit line stands in for the dot, since the pen needs some length to draw. At (50, 20)
    // it runs from 49 to 51, and the round caps of the 4-wide pen make it a mark 6 wide and 4
    // high.
    path.moveTo(location.x() - 1, location.y());
    path.lineTo(location.x() + 1, location.y());
    update();
}

// Draws the path in the pad's own coordinates without scaling, so a size smaller than the pad
// crops the strokes and does not shrink them.
QImage SignaturView::renderImage(QSize size) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Must stay the same pen as in paintEvent, or the stored picture will differ from what the
    // user saw while signing.
    painter.setPen(QPen(Qt::white, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    return image;
}

void SignaturView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

// ---- the popup ----

SignatureView::SignatureView(QWidget *parent)
    : QWidget(parent), titleLabel(new QLabel(this)), signaturePlace(new SignaturView(this)), doneButton(new QPushButton(this)),
      resetButton(new QPushButton(this)), cancelButton(new QPushButton(this)), signatureImageView(new kit::ImageView(this))
{
    kit::View::setBackgroundColor(this, QColor(18, 18, 18));
    titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(titleLabel, Qt::white);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setText(pleaseSignText());
    addCharacterSpacing(titleLabel, 2);
    kit::View::setCornerRadius(signaturePlace, 15);
    kit::View::setBorder(signaturePlace, 1, QColor(255, 255, 255, 128));
    // Without this link the pad could not switch the buttons when a stroke begins.
    signaturePlace->placeDelegate = this;
    kit::View::setCornerRadius(signatureImageView, 15);
    kit::View::setBorder(signatureImageView, 1, QColor(255, 255, 255, 128));
    signatureImageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    signatureImageView->hide();
    styleButton(resetButton, resetCapText());
    styleButton(cancelButton, cancelCapText());
    // Done starts out as a cancel button: same caption, not selected, and the only one of the
    // three that is visible until something is drawn.
    styleButton(doneButton, cancelCapText());
    kit::View::setAlpha(resetButton, 0);
    kit::View::setAlpha(cancelButton, 0);
    setDoneSelected(false, false);
    // On a tablet each side margin grows from 15 to 65. layoutContent reads both values, so they
    // are set before the size.
    if (kit::Device::isPad()) {
        signaturePlaceLeading += 50;
        signaturePlaceTrailing += 50;
    }
    connect(doneButton, &QPushButton::clicked, this, &SignatureView::doneAction);
    connect(resetButton, &QPushButton::clicked, this, &SignatureView::resetAction);
    connect(cancelButton, &QPushButton::clicked, this, &SignatureView::cancelAction);
    resize(int(constants::screenBounds().width()), int(constants::screenBounds().height()));
}

void SignatureView::styleButton(QPushButton *button, const QString &title)
{
    button->setFlat(true);
    button->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    kit::View::setTextColor(button, Qt::white);
    button->setText(title);
    button->setProperty("letterSpacing", 1.8);
    // The spacing is changed on a copy of the font, so it takes effect only once the copy is set
    // on the button again.
    QFont font = button->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    button->setFont(font);
}

void SignatureView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

// Places everything from the current size. At 400 by 800 with margins of 15 the pad is 370 wide
// and int(538.4) = 538 high; its bottom() is 90 + 538 - 1 = 627, which puts the buttons at 647.
void SignatureView::layoutContent()
{
    const int w = width(), h = height();
    titleLabel->setGeometry(0, 40, w, 30);
    const QRect pad(signaturePlaceLeading, 90, std::max(0, w - signaturePlaceLeading - signaturePlaceTrailing), int(h * 0.673));
    signaturePlace->setGeometry(pad);
    // The saved picture covers exactly the pad's area, so showing or hiding it swaps the two in
    // place.
    signatureImageView->setGeometry(pad);
    const int buttons = pad.bottom() + 20;
    resetButton->setGeometry(10, buttons, 120, 40);
    cancelButton->setGeometry(w / 2 - 55, buttons, 110, 40);
    doneButton->setGeometry(w - 10 - 110, buttons, 110, 40);
    // The recording panel shares the pad's corner but takes its size from the screen, not from
    // this widget.
    if (recordingView)
        recordingView->setGeometry(pad.x(), pad.y(), int(constants::screenWidth() - 30), int(constants::screenBounds().height() * 0.673));
}

// Reads 0 until setDoneTag has been called, because an unset property converts to 0.
int SignatureView::doneTag() const { return doneButton->property("tag").toInt(); }
void SignatureView::setDoneTag(int tag) { doneButton->setProperty("tag", tag); }
// Decides what Done means for a signature: false cancels, true saves.
bool SignatureView::isDoneSelected() const { return doneButton->property("selected").toBool(); }

// Keeps caption and icon exclusive: the icon form empties the text, the text form drops the icon.
void SignatureView::setDoneSelected(bool selected, bool withImage)
{
    doneButton->setProperty("selected", selected);
    if (withImage) {
        doneButton->setText(QString());
        kit::View::setTemplateImage(doneButton, Singleton::shared().imageFromBundle(QStringLiteral("doneSignature")), Qt::white);
    } else {
        doneButton->setIcon(QIcon());
        doneButton->setText(cancelCapText());
    }
}

// With cleared true Done turns back into the lone cancel button; with false it becomes the tick
// and the other two appear. Done is made visible in both cases because loadSavedSignature hides
// it.
void SignatureView::updateSignatureButtons(bool cleared)
{
    setDoneSelected(!cleared, !cleared);
    kit::View::setAlpha(resetButton, cleared ? 0 : 1);
    kit::View::setAlpha(cancelButton, cleared ? 0 : 1);
    kit::View::setAlpha(doneButton, 1);
}

void SignatureView::updateRecordingButtons(bool hasRecording)
{
    if (hasRecording) {
        kit::View::setAlpha(doneButton, 1);
        kit::View::setTemplateImage(doneButton, Singleton::shared().imageFromBundle(QStringLiteral("doneSignature")), Qt::white);
        resetButton->setText(resetCapText());
        // resetAction reads this flag to learn whether there is a stopped recording to reset.
        resetButton->setProperty("selected", true);
        resetButton->setEnabled(true);
        cancelButton->setEnabled(true);
        titleLabel->setText(recordingStoppedText());
    } else {
        kit::View::setAlpha(doneButton, 0);
        resetButton->setProperty("selected", false);
        resetButton->setText(selectFileCapText());
        titleLabel->setText(tapMicrophoneToRecordText());
    }
}

// Runs at the start of each stroke; repeating it leaves the buttons as they are.
void SignatureView::signatureDrawingBegan()
{
    kit::animate(0.3, [this] { updateSignatureButtons(false); });
}

// Finds the newest stored signature for the current imageType, shows it over the pad and stops the
// pad from taking strokes. Any missing piece on the way (type, task, field or entry) returns early
// and leaves the pad ready for signing.
void SignatureView::loadSavedSignature()
{
    const Singleton &shared = Singleton::shared();
    const TaskPtr task = shared.selectedTaskDetails;
    if (!imageType)
        return;
    QString value;
    // Two of the cases differ only in their first letter: SignatureImage is a custom field of the
    // task, signatureImage the signature of the task itself.
    switch (*imageType) {
    case ImageType::signupSignatureImage: {
        const auto details = shared.fleetDetails.load();
        const CustomFieldsPtr field = details ? fieldAt(details->signup_template_data, customSignatureIndex) : nullptr;
        if (!field || field->addedSignatureArray.isEmpty())
            return;
        value = field->addedSignatureArray.last();
        break;
    }
    case ImageType::SignatureImage: {
        const CustomFieldsPtr field = task ? fieldAt(task->customFieldArray.optional(), customSignatureIndex) : nullptr;
        if (!field || field->addedSignatureArray.isEmpty())
            return;
        value = field->addedSignatureArray.last();
        break;
    }
    case ImageType::signatureImage:
        if (!task || !task->addedSignatureArray || task->addedSignatureArray->isEmpty())
            return;
        value = task->addedSignatureArray->last()->taskDescription.value_or(QString());
        break;
    default:
        return;
    }
    // The stored value is either a web address or a file name in the image folder.
    if (value.contains(QLatin1String("http"))) {
        ImageLoader::setImageFromURL(signatureImageView, value, shared.imageFromBundle(QStringLiteral("imagePlaceholder")));
    } else if (kit::LocalFiles::exists(Singleton::imageFilePath(value))) {
        const QImage image = QImage::fromData(kit::LocalFiles::read(Singleton::imageFilePath(value)).value_or(QByteArray()));
        if (!image.isNull()) {
            // Cached under the same file name, so it can be looked up again by the stored value.
            NetworkingHelper::shared().allImagesCache.setObject(value, image);
            signatureImageView->setImage(image);
        }
    }
    signaturePlace->setTakesTouches(false);
    signatureImageView->show();
    // There is nothing to confirm while the stored signature is showing; Reset brings Done back.
    kit::View::setAlpha(doneButton, 0);
    // A finished task's signature offers neither Reset nor Cancel. A sign-up signature belongs to
    // no task, so the open task's status does not count for it.
    const bool locked = *imageType != ImageType::signupSignatureImage && isFinished(task);
    kit::View::setAlpha(resetButton, locked ? 0 : 1);
    kit::View::setAlpha(cancelButton, locked ? 0 : 1);
}

// Builds the panel once; a later call returns at once and keeps the first index. isRecordingFlow
// is not set here, so the caller has to set it for Done and Reset to act on the recording.
void SignatureView::showRecordingView(int index)
{
    if (recordingView)
        return;
    recordingView = kit::Nib::loadFirst<RecordingView>(QStringLiteral("RecordingView"));
    // Falls back to a directly built panel when the nib yields none.
    if (!recordingView)
        recordingView = new RecordingView;
    // Reparenting hides a Qt widget, which is why show() follows below; the popup also becomes the
    // panel's owner.
    recordingView->setParent(this);
    titleLabel->show();
    signaturePlace->hide();
    signatureImageView->hide();
    kit::View::setAlpha(recordingView, 1);
    kit::View::setAlpha(cancelButton, 1);
    kit::View::setAlpha(resetButton, 1);
    recordingView->delegate = this;
    recordingView->sectionIndex = index;
    kit::View::setTemplateImage(doneButton, Singleton::shared().imageFromBundle(QStringLiteral("doneSignature")), Qt::white);
    doneButton->setText(QString());
    titleLabel->setText(tapMicrophoneToRecordText());
    kit::animate(0.3, [this] { updateRecordingButtons(false); });
    // The panel did not exist at the last resize, so it gets its geometry here.
    layoutContent();
    recordingView->show();
    recordingView->raise();
}

void SignatureView::resetRecording()
{
    if (!recordingView)
        return;
    recordingView->timerLabel->setText(QStringLiteral("00:00:00"));
    recordingView->stopRecording(false);
}

// Passes the recording of the panel's section to the owner, provided that section has a URL. The
// size limit is checked on the opened file: one of exactly maximumFileBytes still passes, a larger
// one shows an error and goes nowhere.
void SignatureView::handOverRecording()
{
    if (!recordingView || !recordingView->sectionIndex)
        return;
    const int section = *recordingView->sectionIndex;
    if (section < 0 || section >= recordingView->audioURL.size() || !recordingView->audioURL.at(section))
        return;
    const QUrl url = *recordingView->audioURL.at(section);
    const std::unique_ptr<QIODevice> file = kit::LocalFiles::open(url.toLocalFile());
    if (file && file->size() > AudioTableViewCell::maximumFileBytes) {
        Singleton::shared().showErrorMessage(fileSize5MBText(), ERROR_TYPE::error);
        return;
    }
    if (delegate)
        delegate->audioRecorded(url, doneTag());
}

// Saves the signature or hands over the recording. In the signature flow an unselected Done is the
// cancel button, so it reports a cancellation and stores nothing.
void SignatureView::doneAction()
{
    if (isRecordingFlow) {
        if (!recordingView)
            return;
        // A stopped recording's file is complete once its recorder says so.
        QPointer<SignatureView> self(this);
        recordingView->whenFileComplete([self] {
            if (self)
                self->handOverRecording();
        });
        return;
    }
    if (!isDoneSelected()) {
        if (delegate)
            delegate->signatureCancelled();
        return;
    }
    kit::View::setCornerRadius(signaturePlace, 0);
    kit::View::setBorder(signaturePlace, 0, SignaturView::background);
    // Done is selected from the first touch, before the path has a segment, so an empty path can
    // still arrive here.
    if (signaturePlace->path.isEmpty() || !imageType)
        return;
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    QString name;
    // Builds the requested file name. For job 42 and a field labelled Receiver the three cases
    // give 42_Signature.png, 42_Receiver_Signature.png and Receiver_Signature.png; a missing job
    // id or field ends the save.
    switch (*imageType) {
    case ImageType::signatureImage:
        if (!task || !task->jobId)
            return;
        name = QString::number(*task->jobId) + QStringLiteral("_Signature.png");
        break;
    case ImageType::SignatureImage: {
        const CustomFieldsPtr field = task ? fieldAt(task->customFieldArray.optional(), customSignatureIndex) : nullptr;
        if (!task || !task->jobId || !field)
            return;
        name = QString::number(*task->jobId) + QLatin1Char('_') + field->label + QStringLiteral("_Signature.png");
        break;
    }
    case ImageType::signupSignatureImage: {
        const auto details = Singleton::shared().fleetDetails.load();
        const CustomFieldsPtr field = details ? fieldAt(details->signup_template_data, customSignatureIndex) : nullptr;
        if (!field)
            return;
        name = field->label + QStringLiteral("_Signature.png");
        break;
    }
    default:
        return;
    }
    // The picture is two rows shorter than the pad, so 538 becomes 536. The lower bound of 1 keeps
    // the height valid for a pad that has collapsed.
    const QSize size(signaturePlace->width(), std::max(1, signaturePlace->height() - 2));
    const QImage image = signaturePlace->renderImage(size);
    // The label comes from the platform: the stored name is a harmless one.
    const QString stored = Singleton::saveImageAsJPEG(name, image);
    // The owner gets the name that saving returned, which may differ from the one requested.
    if (delegate)
        delegate->signatureSaved(stored, image, *imageType, *imageType == ImageType::signatureImage ? -1 : customSignatureIndex);
}

// In the recording flow a running recording is paused and the owner told, while a stopped one is
// thrown back to zero. In the signature flow this is also the way out of the locked state that
// loadSavedSignature sets up.
void SignatureView::resetAction()
{
    if (isRecordingFlow) {
        if (!recordingView)
            return;
        if (isRecordingInProgress) {
            recordingView->pauseRecording();
            // The owner discards by the audio field's index.
            if (delegate)
                delegate->recordingResetRequested(recordingView->sectionIndex.value_or(doneTag()));
        } else if (resetButton->property("selected").toBool()) {
            resetRecording();
            kit::animate(0.3, [this] { updateRecordingButtons(false); });
        }
        return;
    }
    kit::Analytics::logEvent(QStringLiteral("signature_reset"));
    kit::CrashReports::logCustomEvent(QStringLiteral("signature_reset"));
    // The path is a plain field without a setter, so the repaint has to be asked for separately.
    signaturePlace->path = QPainterPath();
    signaturePlace->update();
    signatureImageView->hide();
    signaturePlace->setTakesTouches(true);
    kit::animate(0.3, [this] { updateSignatureButtons(true); });
}

// Only reports the wish to cancel; taking the popup off the screen is left to the owner.
void SignatureView::cancelAction()
{
    if (delegate)
        delegate->signatureCancelled();
}

// byStopButton doubles as hasRecording: only a stop by the button offers Done and a recording to
// reset.
void SignatureView::recordingStopped(bool byStopButton)
{
    kit::animate(0.3, [this, byStopButton] { updateRecordingButtons(byStopButton); });
    isRecordingInProgress = false;
    titleLabel->setText(recordingStoppedText());
}

void SignatureView::recordingStarted()
{
    isRecordingInProgress = true;
    titleLabel->setText(recordingAudioText());
}

// Leaves isRecordingInProgress alone, since recordingStarted is what sets it.
void SignatureView::recordingFailedToStart()
{
    kit::animate(0.3, [this] { updateRecordingButtons(false); });
}

// Changes only the title. isRecordingInProgress is not cleared by a pause, so Reset on a paused
// recording still takes the running branch.
void SignatureView::recordingPauseChanged(bool recording)
{
    titleLabel->setText(recording ? recordingAudioText() : recordingPausedText());
}

} // namespace drovel
