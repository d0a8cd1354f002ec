/*
 * Shows a row's status as two buttons and turns taps into status changes. setButtonState sets the
 * texts, tags and colours and starts the animation of the first button; buttonAction reads row and
 * action back from the tapped button's tag, shows the new state and then calls the delegate. The
 * row is kept nowhere but in those tags. `m_firstShare` and `m_firstColor` hold what is on view at
 * the moment, which lets both a resize and a new animation carry on from there.
 */
#include "fields/TaskTableButton.h"

#include "state/Constants.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Animation.h"
#include "kit/ui/AnimationDriver.h"
#include "kit/ui/View.h"


namespace drovel {
namespace {
const QColor lightGrey(240, 240, 240);
const QColor completedGreen(99, 174, 12);
const QColor cancelledRed(214, 78, 71);

void styleButton(CellButton *button)
{
    button->setFlat(true);
    button->setMinimumSize(0, 0);
    button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    button->setAutoFillBackground(true);
    kit::View::setShadow(button, {QColor(Qt::gray), QPointF(2, 2), 0.7, 2});
}

void fill(CellButton *button, const QColor &color)
{
    // The colour goes into the palette's Button role as well, since that is the role a push button
    // paints its background from.
    kit::View::setBackgroundColor(button, color);
    QPalette colours = button->palette();
    colours.setColor(QPalette::Button, color);
    button->setPalette(colours);
}
} // namespace

TaskTableButton::TaskTableButton(QWidget *parent)
    : QWidget(parent), firstButton(new CellButton(this)), secondButton(new CellButton(this))
{
    styleButton(firstButton);
    styleButton(secondButton);
    kit::View::setTextColor(firstButton, Qt::white);
    kit::View::setTextColor(secondButton, Qt::black);
    m_firstColor = colors::themeColor();
    fill(firstButton, m_firstColor);
    fill(secondButton, lightGrey);
    connect(firstButton, &QPushButton::clicked, this, [this] { buttonAction(firstButton); });
    connect(secondButton, &QPushButton::clicked, this, [this] { buttonAction(secondButton); });
    resize(320, 48);
    layoutButtons();
}

TaskTableButton::~TaskTableButton()
{
    // The frame callback uses `this`, so it must be gone before the bar is.
    stopAnimation();
}

// Status 0 is an open row, 1 completed and 2 cancelled. For row 7 the tags become 701 and 702 when
// open, and 704 and 703 when finished.
void TaskTableButton::setButtonState(int status, int row, bool locked)
{
    if (status == 0) {
        firstButton->setText(completeText());
        firstButton->tag = 100 * row + complete;
        firstButton->setEnabled(!locked);
        secondButton->setText(cancelText());
        secondButton->tag = 100 * row + cancel;
        fill(secondButton, lightGrey);
        // Clears the revert image that a finished state may have left on this button.
        secondButton->setNormalImage(QString());
        secondButton->setEnabled(!locked);
        secondButton->show();
        animateFirstButton(0.5, colors::themeColor());
        return;
    }
    // An unknown status leaves the bar as it was, tags included.
    if (status != 1 && status != 2)
        return;
    firstButton->setText(status == 1 ? completedText() : canceledText());
    // The status is shown on a real button; this code is what makes buttonAction ignore a tap on
    // it.
    firstButton->tag = 100 * row + statusLabel;
    if (locked) {
        secondButton->hide();
    } else {
        secondButton->setText(QString());
        fill(secondButton, lightGrey);
        secondButton->setNormalImage(QStringLiteral("revert"));
        secondButton->tag = 100 * row + revert;
        secondButton->setEnabled(true);
        secondButton->show();
    }
    // A locked bar is all status. Otherwise the status takes two thirds, 213 of 320, and leaves
    // the rest for the revert button.
    animateFirstButton(locked ? 1 : 1 / 1.5, status == 1 ? completedGreen : cancelledRed);
}

void TaskTableButton::buttonAction(CellButton *button)
{
    if (!button)
        return;
    // The tag is copied first because setButtonState below rewrites it. Tag 702 gives code 2 and
    // row 7, so the status becomes 2, and the owner still receives 702.
    const int tag = button->tag;
    const int code = tag % 100;
    int status = 0;
    switch (code) {
    case complete: status = 1; break;
    case cancel: status = 2; break;
    case revert: status = 0; break;
    default: return; // the status label, or no code at all
    }
    const int row = tag / 100;
    // The new state is shown before the owner is asked, so a failure answered from within that
    // call still leaves the old status on view.
    setButtonState(status, row, false);
    if (auto *owner = delegate.get())
        owner->changeRowStatus(row, status, this, tag);
}

// `status` is the one to go back to, not the new one that changeRowStatus was given. Success needs
// no work, as the bar already shows the change.
void TaskTableButton::onTableStatusResponse(bool succeeded, int status, TaskTableButton *bar, int tag)
{
    if (succeeded)
        return;
    kit::Dispatch::main([bar = QPointer<TaskTableButton>(bar), status, tag] {
        if (bar)
            bar->setButtonState(status, tag / 100, false);
    });
}

void TaskTableButton::animateFirstButton(double share, const QColor &color)
{
    // Two observers at once would both write the share and colour, so the running one goes first.
    stopAnimation();
    if (!kit::Animation::enabled()) {
        applyFirstButton(share, color);
        return;
    }
    // The start values are copied because applyFirstButton overwrites the members on each frame.
    // They are the values on view now, so a tap in mid-animation goes on without a jump.
    const double fromShare = m_firstShare;
    const QColor fromColor = m_firstColor;
    const QDateTime start = kit::Clock::now();
    m_frameObserver = kit::AnimationDriver::shared().addFrameObserver([=, this] {
        // Progress comes from the clock, not from a frame count: 75 of the 150 ms gives 0.5, and a
        // share going from 0.5 to 0.667 then stands at about 0.583. The cap keeps a late frame
        // from overshooting.
        const double t = std::min(1.0, start.msecsTo(kit::Clock::now()) / (animationDuration * 1000));
        const QColor mixed = QColor::fromRgbF(fromColor.redF() + (color.redF() - fromColor.redF()) * t,
                                              fromColor.greenF() + (color.greenF() - fromColor.greenF()) * t,
                                              fromColor.blueF() + (color.blueF() - fromColor.blueF()) * t);
        applyFirstButton(fromShare + (share - fromShare) * t, t >= 1 ? color : mixed);
        if (t >= 1)
            stopAnimation();
    });
}

void TaskTableButton::stopAnimation()
{
    // 0 means no observer runs. The exchange resets the field, so a second call does nothing.
    if (m_frameObserver)
        kit::AnimationDriver::shared().removeFrameObserver(std::exchange(m_frameObserver, 0));
}

void TaskTableButton::applyFirstButton(double share, const QColor &color)
{
    m_firstShare = share;
    m_firstColor = color;
    fill(firstButton, color);
    layoutButtons();
}

void TaskTableButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void TaskTableButton::layoutButtons()
{
    // Adding 0.5 rounds to the nearest pixel: 213.33 becomes 213. The second button takes width
    // less that result, 107 of 320, so no gap or overlap can come from rounding.
    const int first = qBound(0, int(firstButtonWidth() + 0.5), width());
    firstButton->setGeometry(0, 0, first, height());
    secondButton->setGeometry(first, 0, width() - first, height());
}

} // namespace drovel
