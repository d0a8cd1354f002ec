#include "fields/CustomFieldsCell.h"

#include "fields/CustomFieldDelegate.h"
#include "state/Singleton.h"
#include "widgets/CellButton.h"

#include "kit/ui/View.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>

namespace drovel {

CustomFieldsCell::CustomFieldsCell(QWidget *parent)
    : QWidget(parent), icon(new QLabel), detailView(new QTextEdit), actionButton(new CellButton),
      placeholderLabel(new QLabel(detailView))
{
    setFixedHeight(56);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 12, 6);
    icon->setFixedSize(22, 22);
    detailView->setFrameStyle(QFrame::NoFrame);
    detailView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    placeholderLabel->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.35);"));
    placeholderLabel->move(4, 4);
    placeholderLabel->resize(260, 24);
    row->addWidget(icon);
    row->addWidget(detailView, 1);
    row->addWidget(actionButton);
    connect(detailView, &QTextEdit::textChanged, this,
            [this] { placeholderLabel->setVisible(detailView->toPlainText().isEmpty() && placeholderLabel->isVisible()); });
}

void CustomFieldsCell::setIcon(const QString &name, const QColor &tint)
{
    m_iconName = name;
    m_iconTint = tint;
    icon->setPixmap(QPixmap::fromImage(kit::View::tinted(Singleton::shared().imageFromBundle(name), tint))
                        .scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CustomFieldsCell::setValueColor(const QColor &color)
{
    m_valueColor = color;
    detailView->setTextColor(color);
    const QString text = detailView->toPlainText();
    detailView->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    Q_UNUSED(text);
}

bool CustomFieldsCell::isEditable() const
{
    return !detailView->isReadOnly();
}

void CustomFieldsCell::setEditable(bool editable)
{
    detailView->setReadOnly(!editable);
}

} // namespace drovel
