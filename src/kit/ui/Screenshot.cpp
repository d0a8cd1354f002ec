/*
 * Turns a view, a controller's view or a window's widget into an image; a null argument gives a
 * null image, which saving refuses.
 */
#include "kit/ui/Screenshot.h"
#include "kit/ui/ViewController.h"

#include "kit/core/LocalFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QWidget>

namespace kit {

QImage Screenshot::grab(QWidget *view)
{
    return view ? view->grab().toImage() : QImage();
}

QImage Screenshot::grab(ViewController *controller)
{
    return controller ? grab(controller->view()) : QImage();
}

QImage Screenshot::grab(Window *window)
{
    return window ? grab(window->widget()) : QImage();
}

bool Screenshot::save(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    // Encoded in memory first, so that a failed encoding leaves neither a folder nor a file
    // behind.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") && LocalFiles::makeFolder(QFileInfo(path).absolutePath())
        && LocalFiles::write(path, png);
}

} // namespace kit
