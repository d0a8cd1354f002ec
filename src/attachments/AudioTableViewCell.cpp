#include "attachments/AudioTableViewCell.h"

#include "state/Singleton.h"

#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QLabel>

namespace drovel {

AudioTableViewCell::AudioTableViewCell(QWidget *parent)
    : QWidget(parent), microphone(new QLabel), placeholder(new QLabel), arrow(new QLabel(QStringLiteral(">")))
{
    setFixedHeight(56);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    microphone->setFixedSize(22, 22);
    row->addWidget(microphone);
    row->addWidget(placeholder, 1);
    row->addWidget(arrow);
}

void AudioTableViewCell::setUpCell()
{
    arrow->hide();
    microphone->setPixmap(QPixmap::fromImage(Singleton::shared().imageFromBundle(QStringLiteral("microphone")))
                              .scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    placeholder->setText(QStringLiteral("Tap to record"));
    placeholder->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.35);"));
}

} // namespace drovel
