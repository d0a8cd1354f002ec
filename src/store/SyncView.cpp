/*
 * Builds a banner that covers the app window and feeds its progress bar. showSyncing sets size and
 * texts at once and queues the step that puts the view into the window; updateProgress hops to the
 * main thread and hands over to applyProgress, which records the target before the bar starts
 * moving. Queued and animated steps hold the view through a QPointer, so they do nothing once the
 * banner is deleted.
 */
#include "store/SyncView.h"

#include "state/Constants.h"
#include "state/Singleton.h"

#include "kit/ui/Animation.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace drovel {

SyncView::SyncView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SyncView"));
    kit::View::setBackgroundColor(this, QColor(255, 255, 255));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 0, 32, 0);
    layout->addStretch(1);
    syncImageView = new QLabel(this);
    syncImageView->setAlignment(Qt::AlignCenter);
    syncImageView->setPixmap(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("sync"))));
    titleLabel = new QLabel(this);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(16);
    titleLabel->setFont(titleFont);
    subtitleLabel = new QLabel(this);
    subtitleLabel->setAlignment(Qt::AlignCenter);
    subtitleLabel->setWordWrap(true);
    progressView = new QProgressBar(this);
    progressView->setRange(0, steps);
    progressView->setValue(0);
    progressView->setTextVisible(false);
    progressView->setFixedHeight(2);
    layout->addWidget(syncImageView);
    layout->addSpacing(24);
    layout->addWidget(titleLabel);
    layout->addWidget(subtitleLabel);
    layout->addSpacing(24);
    layout->addWidget(progressView);
    layout->addStretch(1);
}

void SyncView::showSyncing(const QString &title, const QString &subtitle)
{
    const QRectF screen = constants::screenBounds();
    kit::View::setFrame(this, QRect(0, 0, int(screen.width()), int(screen.height())));
    // Starts transparent, so the fade to 1 at the end has something to show.
    kit::View::setAlpha(this, 0);
    QPointer<SyncView> self(this);
    kit::Dispatch::main([self] {
        // The window is looked up when the queued block runs. Without one the view stays
        // unattached, though its texts are already set.
        kit::Window *window = Singleton::shared().appWindow;
        if (!self || !window)
            return;
        window->addSubview(self);
        self->raise();
        self->show();
    });
    // Three times the bar's usual thickness.
    if (progressView)
        progressView->setFixedHeight(6);
    if (titleLabel)
        titleLabel->setText(title);
    if (subtitleLabel)
        subtitleLabel->setText(subtitle);
    kit::animate(0.3, [self] {
        if (self)
            kit::View::setAlpha(self, 1);
    });
}

void SyncView::updateProgress(double fraction)
{
    QPointer<SyncView> self(this);
    kit::Dispatch::main([self, fraction] {
        if (self)
            self->applyProgress(fraction);
    });
}

void SyncView::applyProgress(double fraction)
{
    // std::clamp lets NaN through, and rounding it to an int has no defined result, so such a
    // value is dropped and the last target stays.
    if (!std::isfinite(fraction))
        return;
    m_target = std::clamp(fraction, 0.0, 1.0);
    // Listeners get the clamped value before the bar has moved: 1.3 arrives as 1.0.
    Q_EMIT progressApplied(m_target);
    QPointer<SyncView> self(this);
    const double target = m_target;
    kit::animate(1.0, [self, target] {
        if (!self || !self->progressView)
            return;
        // Rounds to the nearest step: 0.4567 * 1000 = 456.7 becomes 457, where a plain cast would
        // give 456.
        self->progressView->setValue(int(std::lround(target * steps)));
        self->updateGeometry();
    });
}

double SyncView::progress() const
{
    return m_target;
}

} // namespace drovel
