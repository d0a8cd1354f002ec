#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

namespace kit {

// An image view: draws its image by a content mode, optionally as a template in its tint colour.
class ImageView : public QWidget {
    Q_OBJECT
public:
    enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, center };

    explicit ImageView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    ContentMode contentMode() const { return m_mode; }
    void setContentMode(ContentMode mode);
    bool clipsToBounds() const { return m_clips; }
    void setClipsToBounds(bool clips);
    // A valid tint draws the image as a template in that colour.
    void setTemplateTint(const QColor &tint);
    QColor templateTint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    ContentMode m_mode = ContentMode::scaleToFill;
    bool m_clips = false;
    QColor m_tint;
};

} // namespace kit
