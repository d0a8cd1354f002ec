/*
 * A button whose icon follows its state: the setters for selection, images and tint store a value
 * and call refresh, which draws the image shownImage picks. Writing the public fields directly
 * changes nothing on screen until the next refresh.
 */
#include "widgets/CellButton.h"

#include "state/Singleton.h"

#include "kit/ui/View.h"

namespace drovel {

CellButton::CellButton(QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(35, 35);
}

void CellButton::setSelected(bool selected)
{
    m_selected = selected;
    refresh();
}

void CellButton::setNormalImage(const QString &name)
{
    normalImage = name;
    refresh();
}

void CellButton::setSelectedImage(const QString &name)
{
    selectedImage = name;
    refresh();
}

void CellButton::setTint(const QColor &color)
{
    tint = color;
    refresh();
}

void CellButton::setRoundFill(const QColor &color)
{
    m_fill = color;
    setFlat(false);
    // The radius is worked out now from the height, 35 / 2 = 17 by whole-number division, so a
    // later change of size needs another call.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: %2px; }")
                      .arg(color.name(QColor::HexArgb))
                      .arg(height() / 2));
}

void CellButton::removeActions()
{
    disconnect(this, &QAbstractButton::clicked, nullptr, nullptr);
}

void CellButton::refresh()
{
    const QString name = shownImage();
    if (name.isEmpty())
        setIcon(QIcon());
    else
        kit::View::setTemplateImage(this, Singleton::shared().imageFromBundle(name), tint);
}

} // namespace drovel
