#pragma once
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

namespace drovel {

// The full-window banner that covers the screens while a sync pass sends the offline work: a
// picture, a title, a subtitle and the share of the pending changes sent so far. Loaded from the
// nib "SyncView"; the API client shows and removes it (NetworkingHelper::showSyncView/hideSyncView).
class SyncView : public QWidget {
    Q_OBJECT
public:
    explicit SyncView(QWidget *parent = nullptr);

    QPointer<QLabel> syncImageView;
    QPointer<QProgressBar> progressView;
    QPointer<QLabel> subtitleLabel;
    QPointer<QLabel> titleLabel;

    // Main thread: covers the host's window and fades in; the bar keeps its value.
    void showSyncing(const QString &title, const QString &subtitle);
    // Any thread: the fraction (0 to 1) is applied on the main thread.
    void updateProgress(double fraction);
    // Main thread: moves the bar to the fraction over one second.
    void applyProgress(double fraction);
    // The fraction the bar shows, or is moving to.
    double progress() const;

    // The bar's scale: values are kept in thousandths.
    static constexpr int steps = 1000;

Q_SIGNALS:
    void progressApplied(double fraction);

private:
    double m_target = 0;
};

} // namespace drovel
