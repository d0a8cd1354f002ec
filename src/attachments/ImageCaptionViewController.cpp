/*
 * Shows one picture with a caption bar under it, and on send hands both to the delegate and
 * closes. loadView makes the parts, viewDidLoad styles and connects them, and layoutContent places
 * them from the root's size and two stored numbers, the bar's height and its distance from the
 * bottom. The keyboard handlers change only that distance and lay out again. Sending and going
 * back both move the activity hold out of overlay, so that it ends with the work or the screen.
 */
#include "attachments/ImageCaptionViewController.h"

#include "model/AppOptionalFields.h"
#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CopyableLabel.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <utility>

namespace drovel {

namespace {
// A caption input that keeps room on its right for the send button.
class CaptionTextView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Viewport margins shrink the area the text is drawn in, while the widget itself keeps its
    // full width.
    void setRightInset(int inset) { setViewportMargins(0, 0, inset, 0); }
};
} // namespace

ImageCaptionViewController::ImageCaptionViewController(QObject *parent) : kit::ViewController(parent) {}

ImageCaptionViewController::~ImageCaptionViewController() { kit::NotificationCenter::defaultCenter().removeObserver(this); }

QWidget *ImageCaptionViewController::loadView()
{
    // The nib gives the screen's root; its parts are made here.
    QWidget *root = kit::Nib::loadFirst<QWidget>(QStringLiteral("ImageCaptionViewController"));
    if (!root)
        root = new QWidget;
    imagePreview = new kit::ImageView(root);
    captionTextView = new CaptionTextView(root);
    // A child of the text view, so its position is relative to the input and it moves along when
    // the keyboard lifts the bar.
    placeHolderLabel = new QLabel(captionTextView);
    sendButtonOutlet = new QPushButton(root);
    const QRectF screen = constants::screenBounds();
    root->resize(int(screen.width()), int(screen.height()));
    return root;
}

void ImageCaptionViewController::viewDidLoad()
{
    setUpNavigationBar();
    setUpCaptionTextView();
    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &g) {
        // Touches on the picture are not the background's.
        if (!imagePreview->geometry().contains(g.location().toPoint()))
            backgroundTouch();
    });
    tap->setCancelsTouchesInView(false);
    setUpSendButton();
    setUpPlaceholder();
    kit::View::setBackgroundColor(view(), Qt::black);
    imagePreview->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    if (image)
        imagePreview->setImage(*image);
    textViewBottomConstraint = defaultConstraint;
    connect(sendButtonOutlet, &QPushButton::clicked, this, &ImageCaptionViewController::doneButtonAction);
    connect(captionTextView, &QPlainTextEdit::textChanged, this, &ImageCaptionViewController::textViewDidChange);
    layoutContent();
}

void ImageCaptionViewController::setUpNavigationBar()
{
    auto *bar = loadNavigationBar(view(), this);
    if (!bar)
        return;
    navigation = bar;
    bar->titleLabel->setText(captionCapText());
    addCharacterSpacing(bar->titleLabel, 1.8);
    kit::View::setTemplateImage(bar->backButton, Singleton::shared().imageFromBundle(QStringLiteral("close_profile")), Qt::white);
    kit::View::setTextColor(bar->titleLabel, Qt::white);
    bar->titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledSize18()));
    kit::View::setBackgroundColor(bar, QColor(0, 0, 0, 204));
    if (bar->editButton)
        bar->editButton->hide();
    bar->show();
}

void ImageCaptionViewController::setUpCaptionTextView()
{
    kit::View::setBackgroundColor(captionTextView, QColor(0, 0, 0, 204));
    captionTextView->setStyleSheet(QStringLiteral("QPlainTextEdit{background-color:rgba(0,0,0,204);color:white;border:none;}"));
    captionTextView->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledSize16()));
    kit::View::setTextColor(captionTextView, Qt::white);
    captionTextView->setFrameShape(QFrame::NoFrame);
    // Room on the right for the send button.
    static_cast<CaptionTextView *>(captionTextView)->setRightInset(41);
    captionTextView->document()->setDocumentMargin(10);
    captionTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // In a right-to-left layout the caption starts at the right. The alignment goes through the
    // document's default option, so it also holds for paragraphs typed later.
    if (QApplication::layoutDirection() == Qt::RightToLeft) {
        QTextOption option = captionTextView->document()->defaultTextOption();
        option.setAlignment(Qt::AlignRight);
        captionTextView->document()->setDefaultTextOption(option);
    }
}

void ImageCaptionViewController::setUpSendButton()
{
    sendButtonOutlet->setFlat(true);
    kit::View::setBackgroundColor(sendButtonOutlet, QColor(70, 149, 246));
    // 18 is half of the 36 by 36 that layoutContent gives the button, which makes it a circle. The
    // size, this radius and the one in the style sheet have to change together.
    kit::View::setCornerRadius(sendButtonOutlet, 18);
    sendButtonOutlet->setStyleSheet(QStringLiteral("QPushButton{background-color:rgb(70,149,246);border:none;border-radius:18px;}"));
    kit::View::setTemplateImage(sendButtonOutlet, Singleton::shared().imageFromBundle(QStringLiteral("right_arrow")), Qt::white);
}

void ImageCaptionViewController::setUpPlaceholder()
{
    placeHolderLabel->setText(addCaptionText());
    kit::View::setTextColor(placeHolderLabel, Qt::lightGray);
    placeHolderLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledSize16()));
    // Lets a click on the placeholder through to the input it covers.
    placeHolderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The bar is measured from the bottom up and the picture takes what is left. With a root of 400 by
// 800, a navigation height of 64, a bar of 50 and a keyboard of 300, the bar starts at 450, the
// send button sits at x 354 and y 457, and the picture gets the 386 below the navigation bar.
void ImageCaptionViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    QWidget *root = view();
    const int w = root->width(), h = root->height();
    const int top = int(constants::navigationBarHeight());
    if (navigation)
        navigation->setGeometry(0, 0, w, top);
    const int barHeight = int(textViewHeightConstraint);
    const int barTop = h - int(textViewBottomConstraint) - barHeight;
    captionTextView->setGeometry(0, barTop, w, barHeight);
    placeHolderLabel->setGeometry(14, 0, w - 70, barHeight);
    sendButtonOutlet->setGeometry(w - 46, barTop + (barHeight - 36) / 2, 36, 36);
    // The button lies over the right end of the input, so it has to be on top to be seen and
    // clicked.
    sendButtonOutlet->raise();
    // A high keyboard on a short screen can push the bar's top above the navigation bar's lower
    // edge; the picture's height is then 0 instead of negative.
    imagePreview->setGeometry(0, top, w, std::max(0, barTop - top));
}

void ImageCaptionViewController::viewWillAppear(bool)
{
    // Observed only from here until viewWillDisappear, so a keyboard opened for another screen
    // does not move this bar.
    kit::Keyboard::observe(
        this,
        [this](const kit::Notification &n) {
            keyboardWillShow(kit::Keyboard::endFrame(n).height(), n.userInfo.value(kit::Keyboard::durationKey).toDouble());
        },
        [this](const kit::Notification &n) { keyboardWillHide(n.userInfo.value(kit::Keyboard::durationKey).toDouble()); });
}

void ImageCaptionViewController::viewWillDisappear(bool)
{
    kit::Keyboard::stopObserving(this);
}

void ImageCaptionViewController::keyboardWillShow(double height, double duration)
{
    kit::animate(duration, [this, height] {
        textViewBottomConstraint = height;
        layoutContent();
    });
}

void ImageCaptionViewController::keyboardWillHide(double duration)
{
    kit::animate(duration, [this] {
        textViewBottomConstraint = defaultConstraint;
        layoutContent();
    });
}

void ImageCaptionViewController::textViewDidChange()
{
    const double contentHeight = captionTextView->document()->size().height();
    captionTextView->setVerticalScrollBarPolicy(contentHeight >= textViewHeightConstraint ? Qt::ScrollBarAsNeeded
                                                                                          : Qt::ScrollBarAlwaysOff);
    // Tests the raw text, while the send trims it: a single space hides the placeholder yet still
    // counts as an empty caption.
    placeHolderLabel->setVisible(captionTextView->toPlainText().isEmpty());
}

void ImageCaptionViewController::backgroundTouch()
{
    captionTextView->clearFocus();
    kit::Keyboard::hide();
}

void ImageCaptionViewController::doneButtonAction()
{
    const TaskPtr task = Singleton::shared().selectedTaskDetails;
    const QString caption = captionTextView->toPlainText().trimmed();
    // A caption is demanded only if there is a task, it has the optional field and that field says
    // so; anything missing or unset lets an empty caption through.
    const bool required = task && task->captionOptionalField && task->captionOptionalField->required.value_or(false);
    if (required && caption.isEmpty()) {
        Singleton::shared().showErrorMessage(pleaseEnterText() + QLatin1Char(' ') + captionText(), ERROR_TYPE::error);
        return;
    }
    // Turned off before anything is handed over, so a second click cannot send the same picture
    // twice.
    sendButtonOutlet->setEnabled(false);
    backgroundTouch();
    if (imagePreview->image().isNull())
        return;
    // Up from the send: the save holds it on by itself; with no one to save, it goes with the screen.
    const ActivityIndicator::Hold sending = overlay ? std::exchange(overlay, {}) : ActivityIndicator::hold();
    // On this path the local hold lasts until the method returns, so it spans the whole save call.
    // An unset pickerTag reaches the delegate as -1.
    if (delegate) {
        delegate->saveImageWithCaption(caption, imagePreview->image(), pickerTag.value_or(-1));
        dismissItself(true);
        return;
    }
    // The empty completion exists for its capture: it carries the hold past this method's return,
    // for as long as the dismissal keeps the lambda.
    dismissItself(true, [sending] {});
}

// Leaves without calling the delegate, so neither the picture nor the caption is handed over.
void ImageCaptionViewController::backAction()
{
    backgroundTouch();
    // The overlay the presenter raised goes with the screen.
    dismissItself(true, [closing = std::exchange(overlay, {})] {});
}

} // namespace drovel
