#pragma once
#include "widgets/ActivityIndicator.h"
#include "widgets/navigationBar.h"

#include "kit/ui/ViewController.h"

#include <QImage>
#include <QPointer>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kit {
class ImageView;
}

namespace drovel {

class ImageCaptionViewControllerDelegate {
public:
    virtual ~ImageCaptionViewControllerDelegate() = default;
    // Holds the overlay itself while the picture is saved.
    virtual void saveImageWithCaption(const QString &caption, const QImage &image, int tag) = 0;
};

// A picked image full screen on black with a caption bar and a send button; sending hands image,
// trimmed caption and the presenter's tag to the delegate and closes, the close button drops it.
// Loaded from the nib "ImageCaptionViewController".
class ImageCaptionViewController : public kit::ViewController, public NavigationDelegate {
    Q_OBJECT
public:
    explicit ImageCaptionViewController(QObject *parent = nullptr);
    ~ImageCaptionViewController() override;

    QLabel *placeHolderLabel = nullptr;
    QPushButton *sendButtonOutlet = nullptr;
    double textViewBottomConstraint = 0;
    kit::ImageView *imagePreview = nullptr;
    QPlainTextEdit *captionTextView = nullptr;
    double textViewHeightConstraint = 56;
    std::optional<QImage> image;
    ImageCaptionViewControllerDelegate *delegate = nullptr;
    QPointer<navigationBar> navigation;
    std::optional<int> pickerTag;
    // The overlay the presenter raised before presenting: it goes with the screen.
    ActivityIndicator::Hold overlay;
    // The window's bottom safe-area inset: none here.
    const double defaultConstraint = 0;

    void doneButtonAction();
    void backgroundTouch();
    void textViewDidChange();
    void backAction() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    void setUpNavigationBar();
    void setUpCaptionTextView();
    void setUpSendButton();
    void setUpPlaceholder();
    void keyboardWillShow(double height, double duration);
    void keyboardWillHide(double duration);
};

} // namespace drovel
