/*
 * Builds and fills the two widgets of the wallet's table: a header with up to three balances and a
 * card for one transaction. The constructors create the labels and layouts once, without data;
 * show() then writes the texts. Both use the same small helpers for labels and colours. The
 * header's show() can also collapse the hourly row, and a later call does not bring it back, so a
 * header that needs the row has to be a new one.
 */
#include "wallet/AgentWalletCells.h"

#include "model/AgentWalletModel.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/AuxillaryDates.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/ScaledFont.h"

#include "kit/ui/View.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace drovel {
namespace {

// Black at 77 of 255, about 30 percent opaque; shared by the separators, the secondary texts and
// the card's shadow.
const QColor faint(0, 0, 0, 77);

QLabel *label(QWidget *parent, const QString &face, double size, std::optional<QColor> colour = Qt::black)
{
    auto *l = new QLabel(parent);
    // Wallet names and remarks come from outside the program, so their characters must show as
    // they are and not be read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(scaledFont(face, size));
    // Passing no colour leaves the label with the widget's default one.
    if (colour)
        kit::View::setTextColor(l, *colour);
    return l;
}

QWidget *line(QWidget *parent, Qt::Orientation orientation)
{
    auto *l = new QWidget(parent);
    kit::View::setBackgroundColor(l, faint);
    // Only the thickness is fixed; the layout decides the length.
    if (orientation == Qt::Horizontal)
        l->setFixedHeight(1);
    else
        l->setFixedWidth(1);
    return l;
}

void setOptionalLine(QLabel *label, const QString &caption, const QString &value)
{
    // An empty value both clears and hides the label, so a reused cell keeps no line of the
    // previous transaction and the layout closes the gap. Caption "Remark" with value "Paid" reads
    // "Remark: Paid".
    label->setText(value.isEmpty() ? QString() : caption + QStringLiteral(": ") + value);
    label->setVisible(!value.isEmpty());
}

QString kindText(qint64 type)
{
    switch (type) {
    case 0: return otherText();
    case 1: return debitUpperText();
    case 2: return creditUpperText();
    default: return QString(); // no caption of its own: the amount alone
    }
}

} // namespace

AgentWalletTransactionCell::AgentWalletTransactionCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    const QString semi = QStringLiteral("Montserrat-SemiBold");
    const QString regular = QStringLiteral("Montserrat-Regular");
    agentWalletLabel = label(this, semi, 14);
    agentCreditLabel = label(this, semi, 14);
    agentHourylyLabel = label(this, semi, 14);
    agentWalletValue = label(this, regular, 32);
    agentCreditValueLabel = label(this, regular, 32);
    agentHourlyValLabel = label(this, regular, 32);
    trnsactionLabel = label(this, semi, 16, std::nullopt);
    horizontalLine = line(this, Qt::Horizontal);
    horizontalLine2 = line(this, Qt::Horizontal);
    verticalLine = line(this, Qt::Vertical);

    auto *balances = new QGridLayout;
    balances->setContentsMargins(15, 10, 15, 0);
    balances->addWidget(agentWalletLabel, 0, 0, Qt::AlignHCenter);
    balances->addWidget(agentWalletValue, 1, 0, Qt::AlignHCenter);
    // Spans both rows, so the separator runs beside the captions and the amounts.
    balances->addWidget(verticalLine, 0, 1, 2, 1);
    balances->addWidget(agentCreditLabel, 0, 2, Qt::AlignHCenter);
    balances->addWidget(agentCreditValueLabel, 1, 2, Qt::AlignHCenter);
    // A widget of its own, because show() collapses the row by fixing its height, which a bare
    // layout does not offer.
    m_hourRow = new QWidget(this);
    auto *hour = new QHBoxLayout(m_hourRow);
    hour->setContentsMargins(15, 0, 15, 0);
    hour->addWidget(agentHourylyLabel);
    hour->addStretch(1);
    hour->addWidget(agentHourlyValLabel);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(6);
    column->addLayout(balances);
    column->addWidget(horizontalLine);
    column->addWidget(m_hourRow);
    column->addWidget(horizontalLine2);
    // Takes up the spare height, so the transactions caption stays at the bottom of the block.
    column->addStretch(1);
    column->addWidget(trnsactionLabel, 0, Qt::AlignLeft);
    trnsactionLabel->setContentsMargins(15, 0, 0, 0);
}

void AgentWalletTransactionCell::show(const AgentWalletModel &wallet, bool hourlyRowRemoved)
{
    struct Balance {
        QString name;
        Money value;
    };
    // These captions and default amounts stand for a balance the wallet does not list.
    Balance balances[3] = {{walletBalanceText(), {}}, {creditBalanceText(), {}}, {hourlyEarningsText(), {}}};
    for (const auto &entry : wallet.walletModel) {
        // Types 1, 2 and 4 go to slots 0, 1 and 2; another type is passed over. Entries of types 4
        // and 1 thus fill slots 2 and 0 and leave the credit slot at its default. When a type
        // comes twice, the later entry wins.
        const int slot = entry->walletType == 1 ? 0 : entry->walletType == 2 ? 1 : entry->walletType == 4 ? 2 : -1;
        if (slot >= 0)
            balances[slot] = {entry->walletName, entry->walletBalance};
    }
    trnsactionLabel->setText(transactionsText());
    agentWalletLabel->setText(balances[0].name);
    agentCreditLabel->setText(balances[1].name);
    agentHourylyLabel->setText(balances[2].name);
    agentWalletValue->setText(balances[0].value.displayText());
    agentCreditValueLabel->setText(balances[1].value.displayText());
    agentHourlyValLabel->setText(balances[2].value.displayText());
    if (hourlyRowRemoved) {
        heightConstraintViewHour = 0;
        m_hourRow->setFixedHeight(0);
        agentHourylyLabel->hide();
        agentHourlyValLabel->hide();
        // This separator lies outside m_hourRow, so collapsing the row does not remove it.
        horizontalLine2->hide();
    }
}

DebitAndCreditTypeTransactionCell::DebitAndCreditTypeTransactionCell(QWidget *parent) : QWidget(parent)
{
    const QString regular = QStringLiteral("Montserrat-Regular");
    outerView = new QWidget(this);
    kit::View::setBackgroundColor(outerView, Qt::white);
    kit::View::setCornerRadius(outerView, 5);
    dropShadowRasterized(outerView, false);
    // Read back and stored again to change the colour alone; offset, opacity and radius stay as
    // the helper set them.
    if (auto shadow = kit::View::shadow(outerView)) {
        shadow->color = faint;
        kit::View::setShadow(outerView, *shadow);
    }
    orderID = label(outerView, regular, 16);
    debitLabel = label(outerView, QStringLiteral("Montserrat-SemiBold"), 16, std::nullopt);
    descriptionLabel = label(outerView, regular, 12, faint);
    remarkLabel = label(outerView, regular, 12, faint);
    dateLabel = label(outerView, regular, 12, faint);
    timeLabel = label(outerView, regular, 12, faint);
    for (QLabel *wrapped : {descriptionLabel.data(), remarkLabel.data()})
        wrapped->setWordWrap(true);
    dateLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The time goes on the second line of dateLabel, so this label is hidden and has no place in
    // the layout.
    timeLabel->hide();

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(orderID);
    text->addWidget(debitLabel);
    text->addWidget(descriptionLabel);
    text->addWidget(remarkLabel);
    auto *card = new QHBoxLayout(outerView);
    card->setContentsMargins(12, 10, 12, 10);
    card->addLayout(text, 1);
    card->addWidget(dateLabel, 0, Qt::AlignTop);
    auto *margin = new QVBoxLayout(this);
    margin->setContentsMargins(10, 5, 10, 5);
    margin->addWidget(outerView);
}

// Writes each label of the card's layout again, since the table reuses cells and an old text would
// otherwise remain.
void DebitAndCreditTypeTransactionCell::show(const TransactionHistoryModel &transaction)
{
    orderID->setText(orderIdUpperText() + QStringLiteral(" - ")
                     + (transaction.referenceId.isEmpty() ? notAvailableText() : transaction.referenceId));
    debitLabel->setText(kindText(transaction.transactionType) + QStringLiteral(" - ") + transaction.amount.displayText());
    setOptionalLine(descriptionLabel, descriptionText(), transaction.descriptionOfTransation);
    setOptionalLine(remarkLabel, remarkText(), transaction.remarks);
    // Without a loaded agent there is no time format to follow, so a 12-hour pattern stands in.
    const auto agent = Singleton::shared().fleetDetails.load();
    const QString timePattern = agent ? agent->timeFormat : QStringLiteral("hh:mm a");
    // The transaction's time is read as UTC with milliseconds and shown as local time. The line
    // break in the pattern puts the date above the time in the one label.
    dateLabel->setText(convertDateFromUTCtoLocal(transaction.dateOfTransaction, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"),
                                                 displayDateFormat(true) + QLatin1Char('\n') + timePattern, false));
}

} // namespace drovel
