#pragma once
#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;

namespace drovel {

class ImageTableDelegate;

// The horizontal list of a task's images, documents or signatures, or those of a custom field.
// The list it shows follows from the task and the image type.
class ImageTableCell : public QWidget {
    Q_OBJECT
public:
    explicit ImageTableCell(QWidget *parent = nullptr);

    TaskPtr taskData;
    bool isFromSignUp = false;
    ImageType imageType = ImageType::none;
    // Holds the items; its "tag" property is 2000 for the task's own images, else the field index.
    QWidget *imageCollectionView = nullptr;
    ImageTableDelegate *delegate = nullptr;
    // Right-to-left layouts show the list flipped.
    bool mirrored = false;

    // The addresses the list shows now.
    QStringList items() const;
    void reloadCollection();
    int collectionTag() const { return imageCollectionView->property("tag").toInt(); }
    void setCollectionTag(int tag) { imageCollectionView->setProperty("tag", tag); }

private:
    QHBoxLayout *m_row = nullptr;
};

} // namespace drovel
