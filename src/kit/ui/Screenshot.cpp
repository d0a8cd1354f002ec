#include "kit/ui/Screenshot.h"
#include "kit/ui/ViewController.h"

#include <QDir>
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

} // namespace kit
