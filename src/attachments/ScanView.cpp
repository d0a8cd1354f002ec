/*
 * Scans codes from the camera, or takes one typed by hand, and reports it to the delegate.
 * setScanView starts the camera, the close button and the sweeping line, while setManualScanField
 * adds the text bar that follows the keyboard. A scanned code stops the camera and closes the view
 * after a short delay, whereas a typed one closes it at once. All routes end in dismissScanView,
 * which takes effect once and tells the delegate last.
 */
#include "attachments/ScanView.h"

#include "fields/FieldTextView.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/core/Bundle.h"
#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/NotificationCenter.h"
#include "kit/media/BarcodeScanner.h"
#include "kit/ui/Animation.h"
#include "kit/ui/AnimationDriver.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>

namespace drovel {
namespace {
// The style sheets of the text bar repeat this colour as rgba(0, 0, 0, 204), so keep them in step.
const QColor barColor(0, 0, 0, 204);

// The host application's own artwork, looked up by plain name; none when the host has none.
QImage hostImage(const QString &name)
{
    if (const auto host = kit::Bundle::withIdentifier(QStringLiteral("main")))
        return host->image(name);
    return QImage();
}

double bottomInset()
{
    // Before a key window exists the inset counts as 0.
    const kit::Window *window = kit::Window::keyWindow();
    return window ? window->safeAreaInsets().bottom() : 0;
}
} // namespace

ScanView::ScanView(QWidget *parent)
    : QWidget(parent), session(std::make_unique<kit::BarcodeScanner>()), scanningLine(new QLabel(this)),
      manualTextView(new FieldTextView(this)), placeHolderLabel(new QLabel(manualTextView)), doneButton(new QPushButton(this)),
      closeButton(new QPushButton(this))
{
    // Qt no longer clears the background with this set, so paintEvent has to cover the whole view
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Resting top of the manual bar, measured on the screen and used as a position in this view,
    // so the view is expected to fill the screen. A screen 800 high, a bar of 50 and an inset of
    // 34 give 716.
    ypos = constants::screenBounds().height() - heightOfTextView - bottomInset();
    manualTextView->hide();
    doneButton->hide();
    closeButton->hide();
    scanningLine->hide();
    session->frameArrived = [this](const QImage &frame) {
        // Only the latest picture is kept. update() merely schedules a repaint, so a frame that
        // arrives before it replaces the one before.
        m_frame = frame;
        update();
    };
    session->codesFound = [this](const QList<kit::BarcodeScanner::Code> &codes) {
        QStringList texts;
        for (const auto &code : codes)
            texts << code.text;
        codesRead(texts);
    };
    // A camera lost mid-scan leaves the view as it is: close and manual entry still work.
    session->cameraFailed = [](const QString &) {};
}

// Covers a view destroyed without being dismissed: the sweep and keyboard callbacks hold a plain
// pointer to it and must not outlive it.
ScanView::~ScanView()
{
    stopSweep();
    if (m_closeTimer)
        m_closeTimer->invalidate();
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

// Give the view its final size first, because the sweep and the button are placed from the width
// and height found here.
void ScanView::setScanView()
{
    ratioHeight = height() * ratio;
    session->start(); // no camera and no images: an empty picture, the rest works
    m_overlay = hostImage(QStringLiteral("scanner"));

    closeButton->setGeometry(width() - 50, int(constants::safeAreaTopInset() + 20), 50, 50);
    closeButton->setFlat(true);
    closeButton->setIcon(QIcon(QPixmap::fromImage(kit::View::tinted(Singleton::shared().imageFromBundle(QStringLiteral("close")), Qt::white))));
    closeButton->setIconSize(QSize(24, 24));
    connect(closeButton, &QPushButton::clicked, this, &ScanView::dismissScanView);
    closeButton->show();
    closeButton->raise();

    const QImage line = hostImage(QStringLiteral("scanner_line"));
    if (line.isNull()) {
        kit::View::setBackgroundColor(scanningLine, QColor(229, 57, 53));
    } else {
        scanningLine->setPixmap(QPixmap::fromImage(line));
        scanningLine->setScaledContents(true);
    }
    // The line travels 2 * ratioHeight from here, evenly around the middle. In a view 600 high
    // with ratioHeight 100, its top goes from 199 to 399, so the centre of the 2 pixel line goes
    // from 200 to 400.
    m_lineTop = std::round(height() / 2.0 - ratioHeight - 1);
    scanningLine->setGeometry(50, int(m_lineTop), width() - 100, 2);
    scanningLine->show();
    startSweep();
}

void ScanView::startSweep()
{
    // With animations off, or no height to travel, the line stays at its top position and m_sweep
    // stays unset.
    if (!kit::Animation::enabled() || ratioHeight <= 0)
        return;
    const QDateTime start = kit::Clock::now();
    m_sweep = kit::AnimationDriver::shared().addFrameObserver([this, start] {
        // Down over 1.5 s and back, eased at both ends, until a code is read.
        const double t = std::fmod(start.msecsTo(kit::Clock::now()) / 1000.0, 2 * sweepDuration) / sweepDuration;
        // t counts legs from 0 to 2 and folds back after 1, so the line returns the way it came.
        // At 0.75 s and again at 2.25 s leg is 0.5, eased is 0.25 * 2 = 0.5, and the line is
        // halfway.
        const double leg = t <= 1 ? t : 2 - t;
        const double eased = leg * leg * (3 - 2 * leg);
        scanningLine->move(50, int(m_lineTop + eased * 2 * ratioHeight));
    });
}

void ScanView::stopSweep()
{
    // 0 means no observer is registered. The exchange clears the id as it is used, so repeated
    // stops do nothing.
    if (m_sweep)
        kit::AnimationDriver::shared().removeFrameObserver(std::exchange(m_sweep, 0));
}

// 0 at the top of the sweep and about 2 * ratioHeight at the bottom.
double ScanView::scanningLineOffset() const
{
    return scanningLine->y() - m_lineTop;
}

// Meant to be called once per view: a second call would connect the done button again, and one tap
// would report the code twice.
void ScanView::setManualScanField()
{
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(n); },
                           [this](const kit::Notification &n) { keyboardWillHide(n); });

    const QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16));
    const int screenWidth = int(constants::screenWidth());
    kit::View::setBackgroundColor(manualTextView, barColor);
    manualTextView->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 204); padding: 7px 28px 0px 10px;"));
    manualTextView->setFont(font);
    manualTextView->setTextColor(Qt::white);
    manualTextView->setGeometry(0, int(ypos), screenWidth - 70, int(heightOfTextView));
    connect(manualTextView, &FieldTextView::textChanged, this,
            [this] { placeHolderLabel->setVisible(manualTextView->toPlainText().isEmpty()); });
    placeHolderLabel->setGeometry(13, 0, manualTextView->width(), int(heightOfTextView));
    placeHolderLabel->setText(enterManuallyHereText());
    placeHolderLabel->setFont(font);
    placeHolderLabel->setStyleSheet(QStringLiteral("color: lightgray; background: transparent;"));
    // The label lies over the text field, and without this it would swallow the taps meant to
    // start typing.
    placeHolderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    doneButton->setGeometry(screenWidth - 70, int(ypos), 70, int(heightOfTextView));
    doneButton->setText(doneText());
    doneButton->setFlat(true);
    doneButton->setAutoFillBackground(true);
    doneButton->setStyleSheet(QStringLiteral("color: white; background: rgba(0, 0, 0, 204);"));
    connect(doneButton, &QPushButton::clicked, this, &ScanView::doneAction);
    manualTextView->show();
    doneButton->show();
    manualTextView->raise();
    doneButton->raise();
}

void ScanView::codesRead(const QStringList &texts)
{
    if (m_dismissed)
        return;
    dismissKeyboard();
    // Takes the first text that is not null, so a null followed by "A1" and "B2" reports "A1". An
    // empty text that is not null still counts as a code.
    const auto first = std::find_if(texts.cbegin(), texts.cend(), [](const QString &t) { return !t.isNull(); });
    if (first == texts.cend())
        return;
    const QString code = *first;
    if (auto *owner = delegate.get())
        owner->barcodeScanned(code, indexPath);
    stopSweep();
    session->stop();
    kit::Device::playSystemSound(1114);
    kit::Device::vibrate();
    QPointer<ScanView> self(this);
    // One shot. The view stays up for closeDelay with the camera and the sweep already stopped,
    // and may be closed by hand or destroyed in the meantime.
    m_closeTimer = kit::Timer::scheduled(closeDelay, false, [self] {
        if (self)
            self->dismissScanView();
    });
}

void ScanView::doneAction()
{
    // Spaces around the code are cut off, and a blank entry leaves the scanner open.
    const QString code = manualTextView->toPlainText().trimmed();
    if (code.isEmpty())
        return;
    dismissKeyboard();
    if (auto *owner = delegate.get())
        owner->barcodeScanned(code, indexPath);
    dismissScanView();
}

void ScanView::dismissScanView()
{
    // Once: a close during the pause after a read leaves nothing for the pending step to report.
    if (m_dismissed)
        return;
    // Set before the steps below, so a call that comes back here while they run returns at once.
    m_dismissed = true;
    if (m_closeTimer)
        m_closeTimer->invalidate();
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    stopSweep();
    session->stop();
    hide();
    // Detaches the view without deleting it.
    setParent(nullptr);
    // Comes last, with no member used after the call, because the owner may let go of the view in
    // response.
    if (auto *owner = delegate.get())
        owner->scannerDismissed();
}

void ScanView::dismissKeyboard()
{
    manualTextView->resignFirstResponder();
}

void ScanView::placeManualBar(double top)
{
    manualTextView->move(manualTextView->x(), int(top));
    doneButton->move(doneButton->x(), int(top));
}

void ScanView::keyboardWillShow(const kit::Notification &notification)
{
    const QRectF keyboard = notification.userInfo.value(kit::Keyboard::frameEndKey).toRectF();
    // Measured from the resting place and not from where the bar is now, so a second notification
    // with another height does not add up: 716 less 300 is 416 however often it comes.
    placeManualBar(ypos - keyboard.height());
    m_keyboardUp = true;
}

void ScanView::keyboardWillHide(const kit::Notification &)
{
    placeManualBar(ypos);
    m_keyboardUp = false;
}

void ScanView::mousePressEvent(QMouseEvent *event)
{
    // While the keyboard is up, a tap anywhere but the bar puts it away.
    if (m_keyboardUp)
        dismissKeyboard();
    QWidget::mousePressEvent(event);
}

void ScanView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull()) {
        // The picture fills the view, cut to its shape, as the camera's preview does.
        const QSize scaled = m_frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A frame of 1280 by 720 in a view of 400 by 800 is scaled to 1422 by 800 and drawn from x
        // -511, so both sides are cut equally.
        painter.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_frame);
    }
    // Stretched to the view's shape whatever its own proportions, and drawn last so that it lies
    // over the picture.
    if (!m_overlay.isNull())
        painter.drawImage(rect(), m_overlay);
}

} // namespace drovel
