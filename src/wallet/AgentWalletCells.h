#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace drovel {

class AgentWalletModel;
class TransactionHistoryModel;

// The summary block over the wallet's rows: the wallet, credits and hourly-earnings balances.
class AgentWalletTransactionCell : public QWidget {
    Q_OBJECT
public:
    explicit AgentWalletTransactionCell(QWidget *parent = nullptr);

    // Height of the hourly-earnings row: 0 when the row is removed.
    double heightConstraintViewHour = 57;
    QPointer<QLabel> agentHourylyLabel;
    QPointer<QLabel> agentHourlyValLabel;
    QPointer<QLabel> agentWalletLabel;
    QPointer<QLabel> agentWalletValue;
    QPointer<QLabel> agentCreditValueLabel;
    QPointer<QLabel> agentCreditLabel;
    QPointer<QWidget> horizontalLine;
    QPointer<QWidget> horizontalLine2;
    QPointer<QWidget> verticalLine;
    QPointer<QLabel> trnsactionLabel;

    // Fills the block from the wallet's balances; the hourly row goes when hourly earnings are off.
    void show(const AgentWalletModel &wallet, bool hourlyRowRemoved);

private:
    QPointer<QWidget> m_hourRow;
};

// One wallet transaction: reference, kind and amount, description, remarks, date and time.
class DebitAndCreditTypeTransactionCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("DebitAndCreditTypeTransactionCell");
    explicit DebitAndCreditTypeTransactionCell(QWidget *parent = nullptr);

    QPointer<QLabel> orderID;
    QPointer<QLabel> remarkLabel;
    QPointer<QLabel> descriptionLabel;
    QPointer<QLabel> creditLabel;
    QPointer<QLabel> debitLabel;
    QPointer<QLabel> descriptionValueLabel;
    QPointer<QLabel> remarkValueLabel;
    QPointer<QWidget> outerView;
    QPointer<QWidget> shadowView;
    QPointer<QLabel> dateLabel;
    QPointer<QLabel> timeLabel;

    void show(const TransactionHistoryModel &transaction);
};

} // namespace drovel
