/*
 * Builds a selectable row in code and places its parts by hand, from the row width and the two
 * values the screen sets. The expected order is configure, then any change to those values or to
 * the bar's visibility, then applyConstraints, which runs the layout again. Taps on the two
 * buttons go to the delegate together with the stored index path.
 */
#include "wallet/SelectionPatymMeathTableViewCell.h"

#include "util/Localization.h"
#include "widgets/FilledButton.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QHBoxLayout>

namespace drovel {

SelectionPatymMeathTableViewCell::SelectionPatymMeathTableViewCell(QWidget *parent) : QWidget(parent)
{
    bgView = new QWidget(this);
    checkBoxBtn = new QPushButton(bgView);
    checkBoxBtn->setCheckable(true);
    checkBoxBtn->setFlat(true);
    checkBoxBtn->setFixedSize(26, 26);
    checkBoxBtn->setIconSize(QSize(20, 20));
    // One icon holds both pictures, so the button swaps them itself as its checked state changes.
    QIcon box;
    box.addPixmap(QPixmap::fromImage(bundleImage(QStringLiteral("checkboxEmpty"))), QIcon::Normal, QIcon::Off);
    box.addPixmap(QPixmap::fromImage(bundleImage(QStringLiteral("checkboxTicked"))), QIcon::Normal, QIcon::On);
    checkBoxBtn->setIcon(box);
    titlelabel = new QLabel(bgView);
    titlelabel->setTextFormat(Qt::PlainText);
    viewChgDelBtn = new QWidget(bgView);
    btnChange = new QPushButton(QStringLiteral("Change"), viewChgDelBtn);
    btnDel = new QPushButton(QStringLiteral("Delete"), viewChgDelBtn);
    fillButton(btnChange, QColor(70, 149, 246));
    fillButton(btnDel, QColor(229, 57, 53));
    auto *bar = new QHBoxLayout(viewChgDelBtn);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(btnChange);
    bar->addWidget(btnDel);
    connect(btnChange, &QPushButton::clicked, this, [this] { tapChange(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { tapDel(); });
    for (QWidget *rounded : {bgView.data(), static_cast<QWidget *>(btnDel.data()), static_cast<QWidget *>(btnChange.data())})
        kit::View::setCornerRadius(rounded, 10);
    const QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), 14);
    titlelabel->setFont(font);
    btnChange->setFont(font);
    btnDel->setFont(font);
    // The extra 10 is the 5 pixel gap above and below the background: a height of 50 makes a row
    // of 60.
    setMinimumHeight(int(viewBgHeightConstriant) + 10);
}

void SelectionPatymMeathTableViewCell::configure(const kit::IndexPath &path)
{
    indexPath = path;
    kit::View::setBackgroundColor(bgView, QColor(230, 230, 230));
    kit::View::setBackgroundColor(this, Qt::transparent);
    viewChgDelBtn->hide();
}

void SelectionPatymMeathTableViewCell::applyConstraints()
{
    setMinimumHeight(int(viewBgHeightConstriant) + 10);
    resize(width(), minimumHeight());
    // Called directly because resize() does nothing when the size is unchanged, as when only the
    // title's leading space or the bar changed. The null event is fine since the handler ignores
    // its argument.
    resizeEvent(nullptr);
}

void SelectionPatymMeathTableViewCell::resizeEvent(QResizeEvent *)
{
    const int height = int(viewBgHeightConstriant);
    bgView->setGeometry(15, 5, std::max(0, width() - 30), height);
    const int middle = height / 2;
    checkBoxBtn->move(8, middle - checkBoxBtn->height() / 2);
    // A negative leading pulls the title over a hidden check box.
    const int titleX = 8 + checkBoxBtn->width() + int(lblLeadingConstriant);
    // isHidden() reports an explicit hide, whereas isVisible() would also be false while the row
    // itself is not yet shown. A shown bar takes 170 pixels from the title.
    const int barWidth = viewChgDelBtn->isHidden() ? 0 : 170;
    titlelabel->setGeometry(titleX, 0, std::max(0, bgView->width() - titleX - barWidth - 10), height);
    viewChgDelBtn->setGeometry(bgView->width() - barWidth - 8, middle - 15, barWidth, 30);
}

void SelectionPatymMeathTableViewCell::tapChange()
{
    // Before configure has stored a path, or with no delegate set, a tap is dropped. The delegate
    // is a plain pointer the row does not own, so it must outlive the row or be reset.
    if (delegate && indexPath)
        delegate->didTapChange(*indexPath);
}

void SelectionPatymMeathTableViewCell::tapDel()
{
    if (delegate && indexPath)
        delegate->didTapDelete(*indexPath);
}

} // namespace drovel
