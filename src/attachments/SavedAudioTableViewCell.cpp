#include "attachments/SavedAudioTableViewCell.h"

#include "attachments/ImageTableDelegate.h"
#include "state/Singleton.h"

#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace drovel {

SavedAudioTableViewCell::SavedAudioTableViewCell(QWidget *parent)
    : QWidget(parent), title(new QLabel(QStringLiteral("Voice note"))), deleteButton(new QPushButton)
{
    setFixedHeight(56);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    deleteButton->setFlat(true);
    kit::View::setTemplateImage(deleteButton, Singleton::shared().imageFromBundle(QStringLiteral("remove")), Qt::black);
    row->addWidget(title, 1);
    row->addWidget(deleteButton);
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        if (delegate && sectionNo)
            delegate->deleteImageItem(0, *sectionNo, ImageType::audio);
    });
}

} // namespace drovel
