#pragma once
#include "fields/FieldTextView.h"
#include "state/Constants.h"
#include "widgets/CellButton.h"

#include "kit/ui/CollectionView.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace drovel {

class SignupTemplateDelegate {
public:
    virtual ~SignupTemplateDelegate() = default;
    virtual bool shouldBeginEditingField(FieldTextView *view) = 0;
    virtual void returnPressed(FieldTextView *) {}
    virtual void fieldTextChanged(FieldTextView *view) = 0;
    virtual void storeFieldText(FieldTextView *view) = 0;
};

// A text row of the sign-up template: the field's title floating over a growing text area, and the
// kind's icon at the trailing edge.
class SignupTemplateCell : public QWidget {
    Q_OBJECT
public:
    explicit SignupTemplateCell(QWidget *parent = nullptr);
    QPointer<QWidget> bottomLine;
    QPointer<CellButton> actionButton;
    QPointer<FieldTextView> detailTextView;
    QPointer<QLabel> placeholderLabel;
    SignupTemplateDelegate *delegate = nullptr;

    virtual void textChanged();
    virtual void editingEnded();
    // Raised over the value when there is text, lowered over the empty area otherwise.
    virtual void placeTitle(bool hasText);
    bool titleRaised() const { return m_raised; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();
    bool m_raised = true;
};

class CustomBarCodeCellDelegate {
public:
    virtual ~CustomBarCodeCellDelegate() = default;
    virtual void barcodeEditingBegan(int tag) = 0;
    virtual void barcodeTextChanged(FieldTextView *view) = 0;
};

// A barcode row: its title, the code as typed or scanned, and a button that scans (selected) or
// ends typing.
class CustomBarCodeCell : public QWidget {
    Q_OBJECT
public:
    explicit CustomBarCodeCell(QWidget *parent = nullptr);
    QPointer<QLabel> headerLabel;
    QPointer<FieldTextView> descriptionView;
    QPointer<QLabel> placeholderLabel;
    QPointer<CellButton> actionButton;
    QPointer<QWidget> line;
    double actionButtonTrailing = 0;
    CustomBarCodeCellDelegate *delegate = nullptr;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class SignupImageDelegate {
public:
    virtual ~SignupImageDelegate() = default;
    virtual void imageItemSelected(ImageType type, int item, int fieldIndex) = 0;
    virtual void imageRemoveTapped(int fieldIndex, int item) = 0;
};

// An image row: the field's title, its photos (uploading ones from the image folder with a spinner,
// the rest by address), and the add button.
class SignupImageCell : public QWidget, public kit::CollectionViewDataSource, public kit::CollectionViewDelegate {
    Q_OBJECT
public:
    explicit SignupImageCell(QWidget *parent = nullptr);
    QPointer<CellButton> actionButton;
    QPointer<QLabel> titleLabel;
    QPointer<kit::CollectionView> imageCollectionView;
    QPointer<QWidget> bottomLine;
    QPointer<QLabel> placeholderLabel;
    SignupImageDelegate *delegate = nullptr;
    bool previewMode = false;
    ImageType imageType = ImageType::signupImage;
    // The field the row shows (the collection's tag).
    int collectionTag = 0;

    virtual void setUpCollectionView();
    virtual QWidget *imageItemCell(int item);
    virtual void itemSelected(int item);
    virtual void removeTapped(int tag);

    int numberOfItems(kit::CollectionView &, int) override;
    QWidget *cellForItem(kit::CollectionView &, const kit::IndexPath &path) override;
    QSize sizeForItem(kit::CollectionView &, const kit::IndexPath &) override { return {82, 82}; }
    void didSelectItem(kit::CollectionView &, const kit::IndexPath &path) override { itemSelected(path.row); }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
