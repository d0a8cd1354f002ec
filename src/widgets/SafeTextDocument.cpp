#include "widgets/SafeTextDocument.h"

#include <QImage>
#include <QVariant>

namespace drovel {

QVariant SafeTextDocument::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(name);
    ++m_refused;
    // An empty answer makes Qt's image layout load the named file itself: answer an image of no
    // content instead.
    if (type == QTextDocument::ImageResource) {
        static const QImage blank = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            return image;
        }();
        return blank;
    }
    return {};
}

} // namespace drovel
