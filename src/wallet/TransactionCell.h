#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace drovel {

// One payout row: "#" and the job id, the time, the amount, a coloured status badge and, unless it
// went through, the reason. It shows only what its screen hands it; each configure sets every part,
// so a reused row keeps nothing of its previous one.
class TransactionCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("TransactionCell");
    explicit TransactionCell(QWidget *parent = nullptr);

    QPointer<QLabel> jobIdLabel;
    QPointer<QLabel> timeLabel;
    QPointer<QLabel> amountLabel;
    QPointer<QLabel> statusLabel;
    QPointer<QWidget> statusOuterView;
    QPointer<QLabel> bottomLine;
    QPointer<QLabel> reasonForFailed;

    static inline const QColor successColor{44, 159, 44};
    static inline const QColor failureColor{229, 57, 53};
    static inline const QColor pendingColor{70, 149, 246};

    void setUpLabels();
    void configureTransfer(const QString &jobId, const QString &time, const QString &amount, bool transferred,
                           const QString &reason);
    void configurePayout(const QString &jobId, const QString &time, const QString &amount, bool successful, bool pending,
                         const QString &reason);

private:
    void showCommon(const QString &jobId, const QString &time, const QString &amount);
    void showBadge(const QString &status, const QColor &colour, const QString &reasonLine);
};

} // namespace drovel
