#include "attachments/ImageTableCell.h"

#include "kit/ui/View.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>

namespace drovel {

ImageTableCell::ImageTableCell(QWidget *parent) : QWidget(parent), imageCollectionView(new QWidget)
{
    setFixedHeight(96);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 8);
    outer->addWidget(imageCollectionView, 1);
    m_row = new QHBoxLayout(imageCollectionView);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    m_row->addStretch(1);
}

QStringList ImageTableCell::items() const
{
    QStringList list;
    if (!taskData)
        return list;
    const int tag = collectionTag();
    const auto field = [&]() -> CustomFieldsPtr {
        if (!taskData->customFieldArray || tag < 0 || tag >= taskData->customFieldArray->size())
            return nullptr;
        return taskData->customFieldArray->at(tag);
    };
    switch (imageType) {
    case ImageType::image:
        for (const TaskHistoryPtr &entry : taskData->addedImagesArray.value_or(QList<TaskHistoryPtr>()))
            list << entry->taskDescription.value_or(QString());
        break;
    case ImageType::signatureImage:
        for (const TaskHistoryPtr &entry : taskData->addedSignatureArray.value_or(QList<TaskHistoryPtr>()))
            list << entry->taskDescription.value_or(QString());
        break;
    case ImageType::customFieldImage:
        if (const CustomFieldsPtr f = field())
            for (const QJsonValue &v : f->imageArray)
                list << v.toString();
        break;
    case ImageType::document:
        if (const CustomFieldsPtr f = field())
            list = f->addedDocumentArray;
        break;
    case ImageType::SignatureImage:
        if (const CustomFieldsPtr f = field())
            list = f->addedSignatureArray;
        break;
    default:
        break;
    }
    return list;
}

void ImageTableCell::reloadCollection()
{
    while (m_row->count() > 1) {
        QLayoutItem *item = m_row->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const QString &address : items()) {
        auto *tile = new QLabel(QFileInfo(address).fileName().left(12));
        tile->setFixedSize(72, 72);
        tile->setAlignment(Qt::AlignCenter);
        tile->setWordWrap(true);
        kit::View::setBackgroundColor(tile, QColor(232, 236, 241));
        kit::View::setCornerRadius(tile, 6);
        m_row->insertWidget(at++, tile);
    }
}

} // namespace drovel
