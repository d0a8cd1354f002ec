#pragma once
#include <QImage>
#include <QString>

class QWidget;

namespace kit {

class ViewController;
class Window;

// Renders a view as it would show, headless included, and saves it as PNG.
class Screenshot {
public:
    static QImage grab(QWidget *view);
    static QImage grab(ViewController *controller);
    static QImage grab(Window *window);
    // Creates the folder when needed; false when the file could not be written.
    static bool save(const QImage &image, const QString &path);
};

} // namespace kit
