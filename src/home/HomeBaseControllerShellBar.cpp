/*
 * Builds and repaints the home screen's top bar and places the strips that sit over the screen.
 * The bar is loaded once, and its title and colours are then redrawn from the shared date and the
 * stored map style. Its position lives in navigationYPos and navigationHeight; the warning strip
 * changes both, and the list sheet and the no-connection toast are placed from their sum.
 */
#include "home/HomeBaseController.h"

#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/MapStyle.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/DefaultsKeys.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/BarTitle.h"
#include "widgets/CopyableLabel.h"
#include "widgets/HamburgerButton.h"
#include "widgets/JobListTable.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Nib.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"


namespace drovel {
namespace {

// Re-colours what a bar button shows: its icon through its alpha, and its text.
void tintButton(QAbstractButton *button, const QColor &colour)
{
    if (!button)
        return;
    // A null icon has no pixmap to recolour, so a button with text alone goes straight to the
    // palette.
    if (!button->icon().isNull())
        kit::View::setTemplateImage(button, button->icon().pixmap(button->iconSize()).toImage(), colour);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, colour);
    button->setPalette(palette);
}

} // namespace

// ---- Navigation bar ----

void HomeBaseController::setUpNavigationBar()
{
    // A second call keeps the existing bar, so the click handler and the tap recogniser are not
    // attached twice.
    if (navigation)
        return;
    navigation = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
    if (!navigation)
        return;
    navigation->delegate = this;
    navigation->setParent(view());
    navigation->setGeometry(0, int(navigationYPos), view()->width(), int(navigationHeight));
    // The label has to receive mouse events itself for the tap recogniser attached below to see
    // them.
    navigation->titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    navigation->backButton->show();
    navigation->editButton->show();
    navigation->editButton->setText(QString());
    QObject::connect(navigation->editButton, &QPushButton::clicked, this, [this] { filterAction(); });
    navigation->setEditButtonTrailingConstraint(15);
    navigation->hamburgerButton->hide();
    // This needs navigation to be set and parented already, and runs before show() so the bar
    // first appears with its date and colours.
    setDayTitle();
    navigation->show();
    updateFilterButton();
    new kit::TapGestureRecognizer(navigation->titleLabel, [self = QPointer<HomeBaseController>(this)](kit::GestureRecognizer &) {
        if (self)
            self->gotoCalendar();
    });
}

QString HomeBaseController::dayTitleDate() const
{
    // History and home keep separate dates in the shared helper, so the title here follows the day
    // of its own kind of screen.
    const auto &net = NetworkingHelper::shared();
    return calendarDayTitle(fromHistoryView ? net.currentDateForHistory : net.currentDate);
}

void HomeBaseController::setDayTitle()
{
    const QString date = dayTitleDate();
    if (!navigation)
        return;
    QColor colour = Qt::white;
    // Without a stored style the bar keeps its own colours; only the title turns white.
    if (const std::optional<qint64> style = mapStyleSetting()) {
        // Style 0 gives white text on a blurred bar; any other value gives black text on a
        // transparent bar with the blur removed.
        if (*style != 0) {
            colour = Qt::black;
            navigation->removeBlur();
            kit::View::setBackgroundColor(navigation, Qt::transparent);
        } else {
            navigation->showBlur(int(navigationHeight));
        }
        tintButton(navigation->backButton, colour);
        navigation->hamburgerButton->setColor(colour);
        tintButton(navigation->editButton, colour);
        QPalette palette = navigation->titleLabel->palette();
        palette.setColor(QPalette::WindowText, colour);
        navigation->titleLabel->setPalette(palette);
    }

    // The colour is passed into each span and the arrow as well as the palette, so the text is
    // rebuilt on every call. Home gets one line at size 16; history gets its caption at 16 over
    // the date at 12, with a smaller arrow.
    QString html;
    if (!fromHistoryView) {
        html = barTitleSpan(date + QStringLiteral("  "), constants::scaledToScreenWidth(16), colour) + arrowDateHtml(colour, 13, 8);
    } else {
        html = barTitleSpan(historyCapText(), constants::scaledToScreenWidth(16), colour, 1.8) + QStringLiteral("<br/>")
               + barTitleSpan(date + QStringLiteral("  "), constants::scaledToScreenWidth(12), colour) + arrowDateHtml(colour, 10, 5);
    }
    navigation->titleLabel->setTextFormat(Qt::RichText);
    navigation->titleLabel->setText(html);
}

void HomeBaseController::setNavigationDateTitle()
{
    setDayTitle();
}

// ---- Strips over the screen ----

void HomeBaseController::showTopWarningView()
{
    kit::Dispatch::main([self = QPointer<HomeBaseController>(this)] {
        // Testing warningView inside the queued block means that of two calls queued together, the
        // second finds the strip in place and stops.
        if (!self || self->warningView)
            return;
        auto *strip = kit::Nib::loadFirst<TopWarningView>(QStringLiteral("TopWarningView"));
        if (!strip)
            return;
        self->warningView = strip;
        strip->delegate = self.data();
        const double topExtra = constants::safeAreaTopInset() + 20;
        const double width = constants::screenBounds().width();
        // The strip keeps a fixed ratio to the screen width: 375 wide gives a height of 40.
        const double height = width * 0.10666666666666667;
        strip->setParent(self->view());
        kit::View::setFrame(strip, QRectF(0, topExtra, width, height).toRect());
        // The bar moves under the strip and loses the status area's share of its height.
        self->navigationYPos = topExtra + height;
        // This subtracts from the current height, so it must run once per strip; the warningView
        // check above sees to that while the strip exists. With no inset and a screen 375 wide,
        // the strip covers 20 to 60, and a bar 84 high becomes 64 high starting at 60.
        self->navigationHeight -= topExtra;
        if (self->navigation)
            self->navigation->setGeometry(0, int(self->navigationYPos), self->view()->width(), int(self->navigationHeight));
        // The list sheet hangs under the bar wherever the bar went.
        if (self->runningJobsView) {
            QRect frame = kit::View::frame(self->runningJobsView);
            frame.moveTop(int(self->navigationHeight + self->navigationYPos) + (kit::Device::isPad() ? 50 : 10));
            frame.setHeight(int(constants::screenBounds().height() - self->navigationYPos));
            kit::View::setFrame(self->runningJobsView, frame);
        }
        kit::View::setBackgroundColor(strip, QColor(212, 52, 52));
        strip->show();
        strip->raise();
    });
}

void HomeBaseController::showInternetToast()
{
    // The position passed is the bar's bottom edge at the time of the call; showTopWarningView
    // does not move a toast that is already up.
    NoInternetConnectionView::showIn(view(), internetToast, navigationYPos + navigationHeight,
                                     kit::UserDefaults::standard().integer(keys::appCaching) != 1, this);
}

void HomeBaseController::removeInternetToast()
{
    // deleteLater lets the toast finish handling an event that led here, while the pointer is
    // cleared at once.
    if (internetToast)
        internetToast->deleteLater();
    internetToast = nullptr;
}

} // namespace drovel
