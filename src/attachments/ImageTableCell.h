#pragma once
#include "attachments/RecordingCollectionCell.h"
#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"
#include "util/WeakDelegate.h"

#include "kit/ui/CollectionView.h"

#include <QImage>
#include <QUrl>
#include <QWidget>
#include <optional>

class QLineEdit;

namespace drovel {

class ImageCollectionCell;
class ImageTableDelegate;

// One list of attachments as a strip of items: a task's images or signature, a custom field's
// images, signature, recording or documents (of a task or of the sign-up template), or a payout
// document. The kind and the collection's tag (the field's index; 2000 for the task's images) choose
// the list, read straight from the task or the agent's settings. Item by item it decides the
// thumbnail or icon, the uploading or downloading look and whether the agent may remove the item;
// taps and removals go to the delegate. Documents of task fields are downloaded into "DrovelAgent".
class ImageTableCell : public QWidget,
                       public kit::CollectionViewDataSource,
                       public kit::CollectionViewDelegate,
                       public RecordingCollectionCellDelegate {
    Q_OBJECT
public:
    explicit ImageTableCell(QWidget *parent = nullptr);

    int heightOfExpiryDate = 0;
    kit::CollectionView *imageCollectionView = nullptr;
    int heightOfCollectionView = 82;
    int topOfCollectionView = 0;
    QLineEdit *expiryDate = nullptr;
    std::optional<ImageType> imageType;
    WeakDelegate<ImageTableDelegate> delegate;
    bool isFromSignUp = false;
    bool isFromProfileVC = false;
    bool isFromEditTask = false;
    // A payout document's address or file name, and a payout image.
    QString docName;
    QImage docImage;
    TaskPtr taskData;
    // Right-to-left layouts show the strip flipped.
    bool mirrored = false;

    // The address of a document not on the device yet: its path names no file.
    static const QUrl placeholderDocumentURL;

    void setUpCollectionView();
    void reloadCollection();
    int collectionTag() const { return m_tag; }
    void setCollectionTag(int tag) { m_tag = tag; }

    // The remove buttons' actions, each with the button's tag.
    void deleteOptionalImage(int itemIndex);
    void deleteCustomFieldImage(int itemIndex);
    void deleteDocOrImage(int itemIndex);
    void removeRecording(int itemIndex) override;
    // The expiry field never opens a keyboard: a tap goes to the delegate.
    bool textFieldShouldBeginEditing();

    // Fetches a task field's remote document into "DrovelAgent" and records its local address.
    void downloadFile(ImageCollectionCell *item, const std::optional<QUrl> &address, int fieldIndex, int itemIndex,
                      const QString &extension);
    static QUrl getDocumentsDirectory();

    int numberOfItems(kit::CollectionView &collection, int section) override;
    QWidget *cellForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    QSize sizeForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    void didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CustomFieldsPtr taskField() const;
    CustomFieldsPtr signupField() const;
    bool nothingUnsynced();
    void applyRemovalRule(QWidget *removeButton, const CustomFieldsPtr &field) const;
    void applyDocumentItemState(ImageCollectionCell *item, const CustomFieldsPtr &field);
    void restoreItemAfterDownload(ImageCollectionCell *item, const CustomFieldsPtr &field, int fieldIndex);
    void setUpDocumentItem(ImageCollectionCell *item, int index);
    void setUpImageItem(ImageCollectionCell *item, int index, const kit::IndexPath &path);
    void setUpFieldImageItem(ImageCollectionCell *item, int index, const kit::IndexPath &path);
    void setUpSignatureItem(ImageCollectionCell *item, const QString &name, bool remoteFirst, const kit::IndexPath &path);
    void setUpBankItem(ImageCollectionCell *item, int index, bool document);
    void layoutContent();

    int m_tag = 0;
    // Asked once per reload.
    std::optional<bool> m_nothingUnsynced;
};

} // namespace drovel
