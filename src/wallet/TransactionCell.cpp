/*
 * Creates the labels and layouts of a row once, then refills them for whatever transaction the row
 * stands for. Both configure methods take the same path: showCommon writes the job, time and
 * amount, then showBadge writes the status, its colour and the reason. A new kind of outcome
 * therefore needs just another showBadge call.
 */
#include "wallet/TransactionCell.h"

#include "util/Texts.h"
#include "widgets/ScaledFont.h"

#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace drovel {
namespace {

// Black at alpha 128 of 255 looks mid-grey on the white row; the separator's alpha of 13 is a
// faint 5 percent.
const QColor secondaryGrey(0, 0, 0, 128);
const QColor separator(0, 0, 0, 13);

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // A QLabel guesses the format by default, so a reason containing something like "<b>" would be
    // rendered as markup; here it appears as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TransactionCell::TransactionCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    jobIdLabel = plainLabel(this);
    timeLabel = plainLabel(this);
    amountLabel = plainLabel(this);
    reasonForFailed = plainLabel(this);
    // Long reasons wrap, so the row's height depends on its text.
    reasonForFailed->setWordWrap(true);
    statusOuterView = new QWidget(this);
    statusLabel = plainLabel(statusOuterView);
    statusLabel->setAlignment(Qt::AlignCenter);
    (new QHBoxLayout(statusOuterView))->addWidget(statusLabel);
    statusOuterView->layout()->setContentsMargins(8, 2, 8, 2);
    // An empty label serves as the dividing line; the column's bottom margin of 0 lets it sit on
    // the row's lower edge.
    bottomLine = plainLabel(this);
    bottomLine->setFixedHeight(1);

    auto *top = new QHBoxLayout;
    // The stretch gives spare width to the job id, which keeps the badge at the right edge.
    top->addWidget(jobIdLabel, 1);
    top->addWidget(statusOuterView);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(15, 10, 15, 0);
    column->setSpacing(4);
    column->addLayout(top);
    column->addWidget(timeLabel);
    column->addWidget(amountLabel);
    column->addWidget(reasonForFailed);
    column->addSpacing(6);
    column->addWidget(bottomLine);
    // Has to come last, because it styles the labels through pointers set above.
    setUpLabels();
}

void TransactionCell::setUpLabels()
{
    jobIdLabel->setFont(scaledFont(QStringLiteral("Montserrat-SemiBold"), 16));
    timeLabel->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 14));
    kit::View::setTextColor(timeLabel, secondaryGrey);
    reasonForFailed->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 14));
    kit::View::setTextColor(reasonForFailed, secondaryGrey);
    amountLabel->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
    statusLabel->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 16));
    kit::View::setTextColor(statusLabel, Qt::white);
    kit::View::setBackgroundColor(bottomLine, separator);
    kit::View::setCornerRadius(statusOuterView, 3);
}

void TransactionCell::showCommon(const QString &jobId, const QString &time, const QString &amount)
{
    jobIdLabel->setText(QLatin1Char('#') + jobId);
    timeLabel->setText(time);
    // An empty amount blanks the label instead of leaving the caption and colon on their own.
    amountLabel->setText(amount.isEmpty() ? QString() : amountText() + QStringLiteral(": ") + amount);
}

void TransactionCell::showBadge(const QString &status, const QColor &colour, const QString &reasonLine)
{
    statusLabel->setText(status);
    kit::View::setBackgroundColor(statusOuterView, colour);
    reasonForFailed->setText(reasonLine);
    // A hidden label takes no room in the layout. Visibility is set both ways because a reused row
    // may come from a transaction of the other kind.
    reasonForFailed->setVisible(!reasonLine.isEmpty());
}

// A transferred row ignores the reason it is given.
void TransactionCell::configureTransfer(const QString &jobId, const QString &time, const QString &amount, bool transferred,
                                        const QString &reason)
{
    showCommon(jobId, time, amount);
    if (transferred)
        showBadge(successfulText(), successColor, QString());
    else
        showBadge(failedText(), failureColor, reasonText() + QStringLiteral(": ") + reason);
}

// Success is tested first, so a payout flagged both successful and pending shows as successful;
// one with neither flag shows as failed.
void TransactionCell::configurePayout(const QString &jobId, const QString &time, const QString &amount, bool successful,
                                      bool pending, const QString &reason)
{
    showCommon(jobId, time, amount);
    if (successful)
        showBadge(successfulText(), successColor, QString());
    else if (pending)
        showBadge(localized(QStringLiteral("Pending")), pendingColor, reasonText() + QStringLiteral(": ") + reason);
    else
        showBadge(failedText(), failureColor, reasonText() + QStringLiteral(": ") + reason);
}

} // namespace drovel
