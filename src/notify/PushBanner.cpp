/*
 * Lays out, fills and slides the in-app strip for one notification. Either configure method sets
 * the two label texts, fits the height to them and starts showBanner, whose timer ends in
 * hidePushBanner; the close button and a tap lead there too, and the delegate is told once the
 * strip has slid out. A tap also hands the payload at the head of NetworkingHelper's queue to one
 * shared handler. The order matters: the height is measured from the texts, and the slide distance
 * from the height.
 */
#include "notify/PushBanner.h"

#include "notify/MurmoManager.h"
#include "notify/NotificationDataObject.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"

#include "kit/ui/Animation.h"
#include "kit/ui/Application.h"
#include "kit/core/Bundle.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Nib.h"
#include "kit/core/RunLoop.h"
#include "kit/core/Shared.h"
#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

#include <QPointer>
#include <cmath>

namespace drovel {


namespace {
std::function<void(const QJsonObject &)> &tapHandler()
{
    // Made on first use and never deleted, so it stays valid while other statics are being
    // destroyed. The registered reset empties the function but keeps the object.
    static auto *handler = [] {
        auto *h = new std::function<void(const QJsonObject &)>;
        kit::Shared::registerReset([] { tapHandler() = {}; });
        return h;
    }();
    return *handler;
}

QString bannerTime(const std::optional<QString> &text)
{
    return changeDateFormat(text.value_or(QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                            QStringLiteral("HH:mm, dd MMM"));
}

QString capitalisedWords(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &w : words)
        if (!w.isEmpty())
            w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

void setBlack(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(pal);
}
} // namespace

PushBanner::PushBanner(QWidget *parent) : QWidget(parent)
{
    auto *blur = new kit::VisualEffectView(kit::VisualEffectView::Style::extraLight, this);
    blur->setObjectName(QStringLiteral("blur"));
    detailLabel = new QLabel(this);
    messageLabel = new QLabel(this);
    closeButton = new QPushButton(this);
    detailLabel->setWordWrap(true);
    messageLabel->setWordWrap(true);
    // Payload text, never markup.
    detailLabel->setTextFormat(Qt::PlainText);
    messageLabel->setTextFormat(Qt::PlainText);
    closeButton->setFlat(true);

    detailLabel->setFont(detailFont());
    setBlack(detailLabel);
    messageLabel->setFont(messageFont());
    setBlack(messageLabel);
    kit::View::setTemplateImage(closeButton, bundleImage(QStringLiteral("close")), Qt::black);
    connect(closeButton, &QPushButton::clicked, this, [this] { closeAction(); });
    new kit::TapGestureRecognizer(this, [this](kit::GestureRecognizer &) { bannerTapAction(); });
    // Last, because resizeEvent lays out the labels and the button and needs them to exist.
    resize(int(constants::screenWidth()), int(constants::pushBannerHeight()));
}

QFont PushBanner::detailFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(14));
}

QFont PushBanner::messageFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16));
}

void PushBanner::setTapPayloadHandler(std::function<void(const QJsonObject &)> handler)
{
    tapHandler() = std::move(handler);
}

void PushBanner::resizeEvent(QResizeEvent *)
{
    if (auto *blur = findChild<QWidget *>(QStringLiteral("blur"), Qt::FindDirectChildrenOnly)) {
        blur->setGeometry(rect());
        blur->lower();
    }
    const int textWidth = std::max(0, width() - 77);
    const int detailHeight = detailLabel->heightForWidth(textWidth);
    // A strip taller than the standard moves its text down by half the extra: 40 more gives 40 / 2
    // + 12 = 32, the standard height gives 12, and the top is kept at 8 or more.
    const int top = std::max(8, int(kit::View::frame(this).height() - constants::pushBannerHeight()) / 2 + 12);
    detailLabel->setGeometry(20, top, textWidth, std::max(detailHeight, 18));
    // QRect::bottom() is top + height - 1, so a detail line at 12 with height 18 ends at 29 and
    // the message starts at 31.
    messageLabel->setGeometry(20, detailLabel->geometry().bottom() + 2, textWidth,
                              std::max(0, height() - detailLabel->geometry().bottom() - 8));
    closeButton->setGeometry(width() - 50, (height() - 40) / 2, 40, 40);
}

QString PushBanner::detailLine(const NotificationDataObject &n)
{
    const QString idPart = n.job_id.value_or(-1) >= 1 ? QStringLiteral(" - ") + QString::number(*n.job_id) : QString();
    QString date, kind, joiner;
    switch (n.job_type.value_or(-1)) {
    case 0:
        date = bannerTime(n.start_time);
        kind = QStringLiteral(" ") + localized(QStringLiteral("Pickup"));
        joiner = QStringLiteral(" ") + localized(QStringLiteral("from"));
        break;
    case 1:
        date = bannerTime(n.end_time);
        kind = QStringLiteral(" ") + localized(QStringLiteral("Delivery"));
        joiner = QStringLiteral(" ") + localized(QStringLiteral("to"));
        break;
    case 2:
    case 3:
        date = bannerTime(n.start_time) + QStringLiteral(" - ") + bannerTime(n.end_time);
        joiner = QStringLiteral(" ") + localized(QStringLiteral("with"));
        break;
    default:
        break;
    }
    // With English texts and T for a formatted time, a type 0 push with job 12 and customer Ann
    // gives "T Pickup - 12 from Ann", and type 2 gives "T1 - T2 - 12 with Ann". Without a customer
    // the joiner is dropped too.
    QString line = date + kind + idPart;
    const QString customer = n.cust_name.value_or(QString());
    if (!customer.isEmpty())
        line += joiner + QStringLiteral(" ") + customer;
    return line;
}

void PushBanner::configureWithNotification(const NotificationDataObject &n)
{
    QString detail = detailLine(n);
    // Empty only for an absent or unlisted job type with no positive job id and no customer name;
    // the app's name then stands in, if the bundle gives one.
    if (detail.isEmpty()) {
        const auto &bundle = Singleton::shared().frameworkBundle;
        if (const auto name = bundle ? appDisplayName(*bundle) : std::nullopt)
            detail = capitalisedWords(*name);
    }
    detailLabel->setText(detail);
    messageLabel->setText(n.message.value_or(QString()));
    fitHeight();
    showBanner();
}

void PushBanner::configureWithChatNotification(const NotificationDataObject &n)
{
    MurmoManager::shared().refreshAnnouncementsForChatBanner();
    detailLabel->setText(n.murmoTitle);
    messageLabel->setText(n.murmoBody);
    fitHeight();
    showBanner();
}

void PushBanner::fitHeight()
{
    const double textWidth = constants::screenWidth() - 77;
    const double h = textBoundingRect(detailLabel->text(), detailFont(), textWidth).height()
                     + textBoundingRect(messageLabel->text(), messageFont(), textWidth).height();
    const double standard = constants::pushBannerHeight();
    QRect f = kit::View::frame(this);
    // Texts of 32 or less keep the standard height. Above that the strip grows with them: with a
    // standard of 80, texts of 40 give 40 + 80 - 26 = 94. Rounding up keeps a fraction of a pixel
    // from being cut off.
    f.setHeight(int(std::ceil(h > 32 ? h + standard - 26 : standard)));
    kit::View::setFrame(this, f);
}

void PushBanner::showBanner()
{
    kit::Application::setStatusBarHidden(true);
    QPointer<PushBanner> self(this);
    kit::animate(slideDuration, [self] {
        if (self)
            kit::View::setTranslation(self, QPointF(0, kit::View::frame(self).height()));
    }, [self](bool) {
        // Counted from the end of the slide, so the strip starts to leave about 0.3 + 3 seconds
        // after it was shown.
        if (self)
            kit::RunLoop::perform(self, showSeconds, [self] { self->hidePushBanner(); });
    });
}

void PushBanner::hidePushBanner()
{
    kit::RunLoop::cancelPerforms(this);
    // One hide per banner: a second tap or a late timer must not dismiss the next queued push.
    if (m_hiding)
        return;
    // Never set back, so one banner object serves for a single showing.
    m_hiding = true;
    QPointer<PushBanner> self(this);
    kit::animate(slideDuration, [self] {
        if (self)
            kit::View::setTranslation(self, QPointF(0, 0));
    }, [self](bool) {
        if (!self)
            return;
        kit::Application::setStatusBarHidden(false);
        if (self->delegate)
            self->delegate->pushBannerDidHide(self);
    });
}

void PushBanner::closeAction()
{
    hidePushBanner();
}

void PushBanner::bannerTapAction()
{
    // During the slide-out a second tap would hand over the payload again.
    if (m_hiding)
        return;
    hidePushBanner();
    const auto &queue = NetworkingHelper::shared().notificationArray;
    // The payload is that of the queue's head, which PushQueue::dismiss drops once the slide-out
    // has completed. The list can hold null entries, hence the second check.
    if (!queue.isEmpty() && queue.first() && tapHandler())
        tapHandler()(queue.first()->jsonObject);
    Singleton::shared().pushDataOfMurmo.clear();
}

} // namespace drovel
