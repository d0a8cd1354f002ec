/*
 * Implements the widgets of the day editor: the slot cell, the dark overlay for an unavailable
 * day, the arrow bar, the save bar, and the copy sheet with its cells. They hold display state and
 * pass taps to a delegate, doing without one when it is null. Children are placed by hand in
 * resizeEvent(), with no Qt layouts. The copy sheet keeps two selections: selectedWeekdays is the
 * one being edited, and finalSelectedDays is the one restoreSelection() goes back to. Its
 * frequency buttons are derived from the first of these and from lastStateOfForeverButton.
 */
#include "availability/ScheduleEditorViews.h"

#include "widgets/FilledButton.h"
#include "availability/AvailabilityModel.h"
#include "state/Constants.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"

#include "kit/core/Analytics.h"
#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/View.h"

#include <QApplication>

namespace drovel {
namespace {

QFont regular(double size) { return kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(size)); }

// Plain text format keeps markup in a string from being rendered, and mouse transparency lets a
// tap reach the widget under the label.
QLabel *plainLabel(QWidget *parent, double size, const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(regular(size));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::View::setTextColor(label, color);
    return label;
}

QPushButton *filledButton(QWidget *parent, const QString &title, const QColor &fill)
{
    auto *button = new QPushButton(title, parent);
    fillButton(button, fill);
    button->setFont(regular(14));
    return button;
}

// The frequency choices show their state by colour.
void styleChoice(CellButton *button)
{
    // Disabled is tested first, so a disabled choice is light grey even if it is still selected.
    kit::View::setTextColor(button, !button->isEnabled() ? QColor(200, 200, 200)
                                    : button->isSelected() ? colors::themeColor()
                                                           : QColor(120, 120, 120));
    QFont font = button->font();
    font.setBold(button->isSelected());
    button->setFont(font);
}

} // namespace

CellButton *freelySized(CellButton *button)
{
    // A cell button keeps a small fixed size unless told otherwise.
    button->setMinimumSize(0, 0);
    // setGeometry() is held within a widget's minimum and maximum size, so the resize code could
    // not size these buttons freely with the old limits in place.
    button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return button;
}

// ---- slot cell ----

availbilityCollectionCell::availbilityCollectionCell(QWidget *parent) : QWidget(parent)
{
    // Siblings created later are drawn on top: the strips cover the status colour, and the icons
    // lie above both.
    statusView = new QWidget(this);
    topMarginView = new QWidget(this);
    bottomMarginView = new QWidget(this);
    centerImageView = new kit::ImageView(this);
    centerImageView->setContentMode(kit::ImageView::ContentMode::center);
    lock = new kit::ImageView(this);
    lock->setImage(bundleImage(QStringLiteral("lock")));
    for (QWidget *part : {statusView.data(), topMarginView.data(), bottomMarginView.data(),
                          static_cast<QWidget *>(centerImageView.data()), static_cast<QWidget *>(lock.data())})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::View::setCornerRadius(statusView, 4);
    topMarginView->hide();
    bottomMarginView->hide();
    lock->hide();
    centerImageView->hide();
}

void availbilityCollectionCell::showCenterImage(const QString &name)
{
    // The name is kept as a property because the image itself cannot report it; centerImageName()
    // reads it back. An empty name hides the image.
    centerImageView->setProperty("imageName", name);
    centerImageView->setImage(bundleImage(name));
    centerImageView->setVisible(!name.isEmpty());
}

QString availbilityCollectionCell::centerImageName() const
{
    // isHidden() reports an explicit hide only, whereas isVisible() would also be false while the
    // cell's parent is not on screen.
    return centerImageView->isHidden() ? QString() : centerImageView->property("imageName").toString();
}

// Hides all the extras first, so nothing from an earlier status remains when a cell is configured
// again. For three busy slots (status 2) in a row, the first shows the lock image and the bottom
// strip, the middle one both strips, and the last only the top strip.
void availbilityCollectionCell::configure(int status, bool slotAboveBusy, bool slotBelowBusy)
{
    lock->hide();
    centerImageView->hide();
    topMarginView->hide();
    bottomMarginView->hide();
    const QColor color = AvailabilityModel().colorForStatus(status);
    kit::View::setBackgroundColor(statusView, color);
    switch (status) {
    case 0:
    case 3: showCenterImage(QStringLiteral("tick")); break;
    case 2:
        kit::View::setBackgroundColor(topMarginView, color);
        kit::View::setBackgroundColor(bottomMarginView, color);
        topMarginView->setVisible(slotAboveBusy);
        bottomMarginView->setVisible(slotBelowBusy);
        // One lock image stands for a whole busy run, so only its first slot shows it.
        if (!slotAboveBusy)
            showCenterImage(QStringLiteral("centerLock"));
        break;
    default: break;
    }
}

void availbilityCollectionCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int inset = 3;
    statusView->setGeometry(inset, inset, std::max(0, width() - 2 * inset), std::max(0, height() - 2 * inset));
    // Each strip is 7 high, the 3 of the inset plus the 4 of the corner radius, so it fills the
    // gap and squares off the rounded corners. In a cell 52 high the status view spans 3 to 49 and
    // the strips 0 to 7 and 45 to 52, which joins neighbouring busy slots into one block.
    topMarginView->setGeometry(inset, 0, std::max(0, width() - 2 * inset), inset + 4);
    bottomMarginView->setGeometry(inset, height() - inset - 4, std::max(0, width() - 2 * inset), inset + 4);
    centerImageView->setGeometry(rect());
    lock->setGeometry(width() - 18, 4, 14, 14);
}

// ---- unavailable mark ----

UnavailableMarkView::UnavailableMarkView(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, QColor(0, 0, 0, 215));
    topLabel = plainLabel(this, 14, Qt::white);
    topLabel->setText(markAvailableToChangeText());
    topLabel->setWordWrap(true);
    topLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    topArrow = new kit::ImageView(this);
    topArrow->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    topArrow->setImage(bundleImage(QStringLiteral("arrowDate")));
    topArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    bottomLabel = plainLabel(this, 14, Qt::white);
    bottomLabel->setText(confirmUnavailableText() + QLatin1Char('\n') + pleaseConfirmBelowText());
    bottomLabel->setWordWrap(true);
    bottomLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    // The recogniser reports several states; acting on the ended one alone gives one call for each
    // completed tap.
    new kit::TapGestureRecognizer(this, [this](kit::GestureRecognizer &tap) {
        if (tap.state() == kit::GestureRecognizer::State::ended)
            backgroundTouch();
    });
}

void UnavailableMarkView::backgroundTouch()
{
    if (delegate)
        delegate->unavailableMarkTapped();
}

void UnavailableMarkView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    topArrow->setGeometry(width() - 60, 6, 30, 30);
    topLabel->setGeometry(30, 40, std::max(0, width() - 60), 80);
    // Ends 20 above the lower edge: at height 600 the label spans 480 to 580. Under a height of
    // 120 its top stays at 0.
    bottomLabel->setGeometry(30, std::max(0, height() - 120), std::max(0, width() - 60), 100);
}

// ---- arrow bar ----

ArrowBottomView::ArrowBottomView(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    arrowButton = new QPushButton(repeatThisDayOnText(), this);
    arrowButton->setFlat(true);
    arrowButton->setFont(regular(14));
    kit::View::setTextColor(arrowButton, colors::themeColor());
    connect(arrowButton, &QPushButton::clicked, this, &ArrowBottomView::arrowAction);
}

void ArrowBottomView::arrowAction()
{
    // Checked before logging, so a tap that nobody handles is not counted as an event.
    if (!delegate)
        return;
    kit::Analytics::logEvent(QStringLiteral("schedule_repeat"), {});
    delegate->arrowButtonTapped();
}

void ArrowBottomView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrowButton->setGeometry(rect());
}

// ---- save bar ----

QColor SaveCancelButton::saveColor() { return colors::themeColor(); }

SaveCancelButton::SaveCancelButton(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    // The button named cancel shows the reset title and reports through cancelTapped().
    cancelButton = filledButton(this, resetText(), cancelColor());
    saveButton = filledButton(this, saveText(), saveColor());
    kit::View::setCornerRadius(cancelButton, 4);
    kit::View::setCornerRadius(saveButton, 4);
    connect(saveButton, &QPushButton::clicked, this, &SaveCancelButton::saveAction);
    connect(cancelButton, &QPushButton::clicked, this, &SaveCancelButton::cancelAction);
}

void SaveCancelButton::saveAction()
{
    if (delegate)
        delegate->saveTapped();
}

void SaveCancelButton::cancelAction()
{
    if (delegate)
        delegate->cancelTapped();
}

void SaveCancelButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // 45 is the left margin, the gap and the right margin of 15 each. At width 375 each button is
    // 165 wide: cancel spans 15 to 180 and save 195 to 360.
    const int half = (width() - 45) / 2;
    cancelButton->setGeometry(15, 15, half, 44);
    saveButton->setGeometry(30 + half, 15, half, 44);
}

// ---- copy cell ----

QColor CopyRepeatCell::selectedColor() { return colors::themeColor(); }

CopyRepeatCell::CopyRepeatCell(QWidget *parent) : QWidget(parent)
{
    checkbox = freelySized(new CellButton(this));
    checkbox->setFont(regular(12));
    kit::View::setBorder(checkbox, 2, normalColor());
    // Half the side that resizeEvent() gives the checkbox, which makes it a circle.
    kit::View::setCornerRadius(checkbox, repeatCellHeight / 2);
    kit::View::setTextColor(checkbox, normalColor());
    dateLabel = plainLabel(this, 10, normalColor());
    dateLabel->setAlignment(Qt::AlignCenter);
}

// The given colour goes to the border and the date, but the checkbox text follows its selected
// state, so set that state before calling this.
void CopyRepeatCell::setLook(const QColor &color)
{
    kit::View::setBorder(checkbox, 2, color);
    kit::View::setTextColor(dateLabel, color);
    kit::View::setTextColor(checkbox, checkbox->isSelected() ? colors::themeColor() : normalColor());
}

void CopyRepeatCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int side = int(repeatCellHeight);
    checkbox->setGeometry((width() - side) / 2, 0, side, side);
    dateLabel->setGeometry(0, side, width(), std::max(0, height() - side));
}

// ---- copy sheet ----

CopyRepeatView::CopyRepeatView(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, QColor(0, 0, 0, 150));
    popupView = new QWidget(this);
    kit::View::setBackgroundColor(popupView, Qt::white);
    repeatLabel = plainLabel(popupView, 14, Qt::black);
    frequencyLabel = plainLabel(popupView, 14, Qt::black);
    descriptionLabel = plainLabel(popupView, 15, Qt::darkGray);
    descriptionLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), 15));
    descriptionLabel->setWordWrap(true);
    closeButton = new QPushButton(popupView);
    closeButton->setFlat(true);
    kit::View::setTemplateImage(closeButton, bundleImage(QStringLiteral("closeIcon")), Qt::darkGray);
    copyCollectionView = new kit::CollectionView(popupView);
    copyCollectionView->setFrameShape(QFrame::NoFrame);
    copyCollectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    copyCollectionView->setSpacing(20, 10);
    copyCollectionView->registerCell(QStringLiteral("CopyRepeatCell"), [] { return new CopyRepeatCell; });
    onlyOnce = freelySized(new CellButton(popupView));
    forever = freelySized(new CellButton(popupView));
    doneButton = filledButton(popupView, doneText(), colors::themeColor());
    doneButton->setEnabled(true);

    repeatLabel->setText(repeatOnText());
    frequencyLabel->setText(frequencyText());
    onlyOnce->setText(onlyOnceText());
    forever->setText(foreverText());
    // The style sheet gets a literal side, so the reading direction is taken into account here,
    // once, when the sheet is built.
    const QString alignment = QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("right")
                                                                                  : QStringLiteral("left");
    for (CellButton *choice : {onlyOnce.data(), forever.data()}) {
        choice->setFlat(true);
        choice->setFont(regular(14));
        choice->setStyleSheet(QStringLiteral("text-align: %1;").arg(alignment));
        choice->setProperty("contentAlignment", alignment);
    }
    // Sets the side margins that layoutPopup() needs to work out the popup's width.
    updatePopupMargins();
    kit::View::setCornerRadius(popupView, 8);
    popupHeightConstraint = 380;

    connect(doneButton, &QPushButton::clicked, this, &CopyRepeatView::doneAction);
    connect(closeButton, &QPushButton::clicked, this, &CopyRepeatView::closeAction);
    connect(onlyOnce, &QPushButton::clicked, this, &CopyRepeatView::sevenDaysAction);
    connect(forever, &QPushButton::clicked, this, &CopyRepeatView::foreverAction);
    // Brings both choices into line with selectedWeekdays, so they are disabled as long as it is
    // empty.
    updateFrequencyButtons();
}

void CopyRepeatView::updatePopupMargins()
{
    // Static, so the width is read at the first call and kept for later sheets. On a pad 1024 wide
    // each margin is 256, leaving 512 for the popup; elsewhere the margin is 14.
    static const double screenWidth = constants::screenBounds().width();
    const double margin = kit::Device::isPad() ? screenWidth * 0.25 : 14;
    popupLeading = margin;
    popupTrailing = margin;
}

// Drops unconfirmed changes by copying the confirmed days back. The buttons are updated before the
// delegate is told, so it finds them matching the restored days; the cells are reloaded last.
void CopyRepeatView::restoreSelection()
{
    selectedWeekdays = finalSelectedDays;
    updateFrequencyButtons();
    if (delegate)
        delegate->copyRepeatSelectionChanged();
    copyCollectionView->reloadData();
}

// Empties the confirmed days too, so a later restoreSelection() brings nothing back.
// lastStateOfForeverButton is kept, the delegate is not told and the cells are not reloaded. The
// new height shows at the next layoutPopup().
void CopyRepeatView::clearSelection()
{
    descriptionLabel->clear();
    selectedWeekdays.clear();
    finalSelectedDays.clear();
    popupHeightConstraint = 380;
    updateFrequencyButtons();
}

// With at least one weekday chosen, exactly one frequency is selected, picked by the remembered
// flag; with none, both are cleared and disabled. Styling comes last because styleChoice() reads
// both states.
void CopyRepeatView::updateFrequencyButtons()
{
    const bool any = !selectedWeekdays.isEmpty();
    forever->setSelected(any && lastStateOfForeverButton);
    onlyOnce->setSelected(any && !lastStateOfForeverButton);
    forever->setEnabled(any);
    onlyOnce->setEnabled(any);
    styleChoice(forever);
    styleChoice(onlyOnce);
}

// Either button flips both. Since a tap needs an enabled button, and so a chosen weekday, one of
// the two is selected beforehand and the flip keeps it at one. Tapping the selected choice
// therefore moves the selection to the other.
void CopyRepeatView::frequencyTapped(const QString &event)
{
    kit::Analytics::logEvent(event, {});
    onlyOnce->setSelected(!onlyOnce->isSelected());
    forever->setSelected(!forever->isSelected());
    styleChoice(forever);
    styleChoice(onlyOnce);
    if (delegate)
        delegate->copyRepeatSelectionChanged();
    // Remembered so that updateFrequencyButtons() can bring the same choice back after the
    // weekdays have been emptied and chosen again.
    lastStateOfForeverButton = forever->isSelected();
}

void CopyRepeatView::sevenDaysAction() { frequencyTapped(QStringLiteral("schedule_repeat_sever_days")); }
void CopyRepeatView::foreverAction() { frequencyTapped(QStringLiteral("schedule_repeat_forever")); }

void CopyRepeatView::doneAction()
{
    if (delegate)
        delegate->copyRepeatDoneTapped();
}

void CopyRepeatView::closeAction()
{
    if (delegate)
        delegate->copyRepeatCloseTapped();
}

void CopyRepeatView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPopup();
}

// Places the popup 20 above the sheet's lower edge and stacks its content from the top, with the
// done button fixed to the popup's bottom. Call it after changing popupHeightConstraint or the
// margins, because setting them moves nothing.
void CopyRepeatView::layoutPopup()
{
    const int width = std::max(0, int(this->width() - popupLeading - popupTrailing));
    const int height = int(popupHeightConstraint);
    kit::View::setFrame(popupView, QRect(int(popupLeading), std::max(0, this->height() - height - 20), width, height));
    const int inner = std::max(0, width - 40);
    repeatLabel->setGeometry(20, 16, inner, 24);
    closeButton->setGeometry(width - 44, 8, 36, 36);
    copyCollectionView->setGeometry(20, 48, inner, 160);
    // Height beyond 380 goes to the description, and what follows moves down by as much. At 380
    // the description is 10 high, the choices span 250 to 286 and done starts at 320; at 440 these
    // become 70, 310 to 346 and 380, so the gap above done stays 34.
    const int textHeight = std::max(0, height - 380);
    descriptionLabel->setGeometry(20, 212, inner, textHeight + 10);
    const int below = 212 + textHeight + 10;
    frequencyLabel->setGeometry(20, below, inner, 24);
    onlyOnce->setGeometry(20, below + 28, inner / 2, 36);
    forever->setGeometry(20 + inner / 2, below + 28, inner / 2, 36);
    doneButton->setGeometry(20, height - 60, inner, 44);
}

} // namespace drovel
