#pragma once
#include <QPalette>
#include <QWidget>

namespace kit {

// The chat screens' root view: white behind whatever they lay out in it.
inline QWidget *chatScreenView()
{
    auto *view = new QWidget;
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, Qt::white);
    view->setPalette(pal);
    return view;
}

} // namespace kit
