/*
 * Lays out one history row, with the date stacked over month and year at the left, the tasks in
 * the middle and the amount at the right; the texts are left for the owner to set.
 */
#include "earnings/IncentiveHistoryCell.h"

#include "state/Constants.h"

#include "kit/ui/Fonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace drovel {
namespace {
QLabel *label(QWidget *parent, const QString &face, double size)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(kit::Fonts::font(face, constants::scaledToScreenWidth(size)));
    return l;
}
} // namespace

IncentiveHistoryCell::IncentiveHistoryCell(QWidget *parent) : QWidget(parent)
{
    lblDate = label(this, QStringLiteral("Montserrat-Medium"), 20);
    lblMonthYear = label(this, QStringLiteral("Montserrat-Medium"), 12);
    lblTasks = label(this, QStringLiteral("Montserrat-Bold"), 14);
    lblDollars = label(this, QStringLiteral("Montserrat-Bold"), 16);
    lblDollars->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Created without a parent because addLayout below hands it to the row, which belongs to the
    // cell.
    auto *day = new QVBoxLayout;
    day->setSpacing(0);
    day->addWidget(lblDate, 0, Qt::AlignHCenter);
    day->addWidget(lblMonthYear, 0, Qt::AlignHCenter);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 4, 15, 4);
    row->setSpacing(15);
    row->addLayout(day);
    // The stretch gives the tasks the spare width, which keeps the amounts at the right edge
    // whatever their length.
    row->addWidget(lblTasks, 1);
    row->addWidget(lblDollars);
}

} // namespace drovel
