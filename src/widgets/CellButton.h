#pragma once
#include <QColor>
#include <QPushButton>
#include <QString>

namespace drovel {

// A table cell's button: a named bundle image for its normal and for its selected state (template
// images in the button's tint), a tag that tells the action its row or field, and the selected
// state of the platform's buttons.
class CellButton : public QPushButton {
    Q_OBJECT
public:
    explicit CellButton(QWidget *parent = nullptr);

    int tag = 0;
    QString normalImage;
    QString selectedImage;
    QColor tint = Qt::black;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setNormalImage(const QString &name);
    void setSelectedImage(const QString &name);
    void setTint(const QColor &color);
    // A round button filled with the colour (the contact and navigation buttons).
    void setRoundFill(const QColor &color);
    QColor fill() const { return m_fill; }
    // Drops every action attached to the button's clicks, so a reused cell carries only the next one.
    void removeActions();
    // The image the button shows now, "" for none.
    QString shownImage() const { return m_selected && !selectedImage.isEmpty() ? selectedImage : normalImage; }

private:
    void refresh();
    bool m_selected = false;
    QColor m_fill;
};

} // namespace drovel
