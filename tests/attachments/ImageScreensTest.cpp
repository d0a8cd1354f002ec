/*
 * Runs the image picker, the caption screen and the full-size preview in a real window, with a
 * provider object answering for the device's camera and gallery. Picker results arrive through a
 * callback and are kept as text, while the caption screen and the preview report to a recording
 * owner. Much of the work is delivered through the main queue, so the tests let the queue run
 * before they check. The selected task in the Singleton decides which sources a field offers,
 * whether a caption is required and when the preview's delete button shows.
 */
#include "AttachmentFixture.h"

#include "attachments/GetImageFromPicker.h"
#include "attachments/ImageCaptionViewController.h"
#include "attachments/ImagesPreview.h"
#include "support/TestEnvironment.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/Reachability.h"
#include "kit/media/ImagePickerProvider.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

using Picker = GetImageFromPicker;
using Answer = kit::ImagePickerProvider::Answer;
using Status = kit::ImagePicker::AuthorizationStatus;

QImage filled(QColor colour)
{
    // A QImage made from a size and format has uninitialised pixels, so it is filled before use.
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A window whose root is a navigation stack, as the host's is.
class ImageScreens : public testing::Test {
protected:
    void SetUp() override
    {
        // With animations off, presenting and closing a screen does not have to wait for a
        // transition.
        kit::Animation::setEnabled(false);
        // The test keeps its own pointer to the provider, so it can change the permission and the
        // answer between two requests.
        device = std::make_shared<kit::ImagePickerProvider>();
        device->image = filled(Qt::green);
        kit::ImagePicker::setProvider(device);
        screen = new kit::ViewController;
        window = std::make_unique<kit::Window>();
        window->setRootViewController(new kit::NavigationController(screen));
        window->makeKeyAndVisible();
        // Success becomes "image" plus the index passed to showPicker, an error becomes its
        // message. One list can then show which answers came and in what order.
        picker.imageCallBack = [this](const Picker::PickerResult &r) {
            if (const auto *ok = std::get_if<Picker::Success>(&r))
                results << QStringLiteral("image %1").arg(ok->index);
            else
                results << std::get<Picker::Error>(r).message;
        };
    }
    void TearDown() override
    {
        // Queued work runs while the window and its screens still exist. The provider, the
        // animation switch and the selected task are shared by the whole process, so they are put
        // back for the next test.
        kit::Dispatch::drainMain();
        window.reset();
        kit::ImagePicker::setProvider(nullptr);
        kit::Animation::setEnabled(true);
        Singleton::shared().selectedTaskDetails.reset();
    }
    // One pass may not be enough, since work taken from the queue can queue more: a permission
    // answer, for example, is followed by the picker's own answer.
    void settle()
    {
        for (int i = 0; i < 6; ++i)
            kit::Dispatch::drainMain();
    }
    std::shared_ptr<kit::ImagePickerProvider> device;
    // A plain pointer for the tests' use; the screen itself is handed to the navigation controller
    // in SetUp.
    kit::ViewController *screen = nullptr;
    std::unique_ptr<kit::Window> window;
    Picker picker;
    QStringList results;
};

// One picker serves five requests in a row, so state left over from an earlier answer would show
// up in a later result.
TEST_F(ImageScreens, PickerSourcesPermissionsAndErrors)
{
    picker.showPicker(Picker::PickerType::gallery, 2000);
    EXPECT_TRUE(results.isEmpty()) << "answers after the call returns";
    settle();
    EXPECT_EQ(results, QStringList{"image 2000"});

    results.clear();
    device->authorization = Status::denied;
    picker.showPicker(Picker::PickerType::camera, 3);
    settle();
    EXPECT_EQ(results, QStringList{permissionToOpenCameraText()});

    results.clear();
    // The permission is asked for and granted here, and the camera then turns out to be missing.
    // The message must therefore be the one about the camera, not the one about permission.
    device->authorization = Status::notDetermined;
    device->grantsAccess = true;
    device->answer = Answer::noCamera;
    picker.showPicker(Picker::PickerType::camera, 3);
    EXPECT_TRUE(results.isEmpty());
    settle();
    EXPECT_EQ(results, QStringList{noSupportCameraText()}) << "after the permission answer";
    // The count covers the whole test so far, so it also shows that the denied case before did not
    // ask for access.
    EXPECT_EQ(device->accessRequests, 1);

    results.clear();
    // A cancel has no result of its own, so the request with index 5 that follows is what shows
    // the picker was not left waiting.
    device->answer = Answer::cancel;
    picker.showPicker(Picker::PickerType::gallery, 4);
    settle();
    EXPECT_TRUE(results.isEmpty()) << "a cancel delivers nothing";
    device->answer = Answer::image;
    picker.showPicker(Picker::PickerType::gallery, 5);
    settle();
    EXPECT_EQ(results, QStringList{"image 5"}) << "and the next use works";
}

TEST_F(ImageScreens, TheSheetOffersBothAndCancelDoesNothing)
{
    picker.showPicker(Picker::PickerType::both, 7);
    settle();
    // The sheet is looked up through the window because showPicker does not hand it back.
    auto *sheet = kit::AlertController::presentedAlert(window.get());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->alertTitle(), uploadImageFromText());
    EXPECT_EQ(sheet->actionTitles(), (QStringList{cameraText(), galleryText(), cancelText()}));
    sheet->triggerAction(cancelText());
    settle();
    EXPECT_TRUE(results.isEmpty());
}

TEST_F(ImageScreens, PickerTypeOfAField)
{
    auto camera = field("Image");
    camera->attribute = 1;
    auto gallery = field("Image");
    gallery->attribute = 2;
    auto odd = field("Image");
    odd->attribute = 7;
    auto none = field("Image");
    none->attribute = std::nullopt;
    selectTask(1, 1, {camera, gallery, odd, none});
    // Attribute 1 narrows the choice to the camera and 2 to the gallery. The unknown value 7 and
    // an unset attribute give both, and so do 2000 and 9, which lie outside the list of four
    // fields.
    const struct {
        int index;
        Picker::PickerType type;
    } cases[] = {{2000, Picker::PickerType::both}, {0, Picker::PickerType::camera}, {1, Picker::PickerType::gallery},
                 {2, Picker::PickerType::both},    {3, Picker::PickerType::both},   {9, Picker::PickerType::both}};
    for (const auto &c : cases)
        EXPECT_EQ(Picker::pickerTypeForTaskField(c.index), c.type) << c.index;
    // Field 0 of the selected task is limited to the camera, so this answer shows that signup
    // fields do not read the task's list.
    EXPECT_EQ(Picker::pickerTypeForSignupField(0), Picker::PickerType::both);
}

// Records the reports of the caption screen and of the preview in one list. A missing tag is
// written as -1, which keeps it apart from field 0.
struct CaptionOwner : ImageCaptionViewControllerDelegate, ImagePreviewDelegate {
    QStringList calls;
    void saveImageWithCaption(const QString &caption, const QImage &, int tag) override
    {
        calls << QStringLiteral("[%1] %2").arg(caption).arg(tag);
    }
    void dismissImagePreview() override { calls << "dismiss"; }
    void deleteImageActionFromImages(int index, std::optional<int> tag) override
    {
        calls << QStringLiteral("images %1 %2").arg(index).arg(tag.value_or(-1));
    }
    void deleteImageActionFromCustomField(int index, std::optional<int> tag) override
    {
        calls << QStringLiteral("field %1 %2").arg(index).arg(tag.value_or(-1));
    }
};

TEST_F(ImageScreens, CaptionsAreTrimmedAndRequiredOnesRefused)
{
    auto task = selectTask(1, 1, {});
    CaptionOwner owner;
    // A screen closes once it has delivered or gone back, so a new one is made for each round. The
    // QPointer becomes null if the screen is destroyed, instead of dangling.
    const auto open = [&] {
        auto *caption = new ImageCaptionViewController;
        caption->delegate = &owner;
        caption->image = filled(Qt::red);
        caption->pickerTag = 2000;
        screen->present(caption, false);
        settle();
        return QPointer<ImageCaptionViewController>(caption);
    };
    auto caption = open();
    // Spaces and line breaks alone trim down to an empty caption, which is accepted as long as the
    // caption is optional.
    caption->captionTextView->setPlainText("  \n ");
    caption->doneButtonAction();
    settle();
    EXPECT_EQ(owner.calls, QStringList{"[] 2000"}) << "optional: sent empty";
    EXPECT_FALSE(screen->presentedViewController()) << "closed";

    // A copy is changed and then swapped in, so anything else that holds the original rule object
    // keeps its value.
    auto required = std::make_shared<AppOptionalFields>(*task->captionOptionalField);
    required->required = true;
    task->captionOptionalField = required;
    clearBanner();
    caption = open();
    caption->captionTextView->setPlainText("  ");
    caption->doneButtonAction();
    EXPECT_EQ(bannerText(), pleaseEnterText() + " " + captionText());
    // The refused screen stays open and usable: the same one takes the corrected text below.
    EXPECT_TRUE(caption->sendButtonOutlet->isEnabled());
    // Trimming touches the ends alone: " \n Front  door \n" becomes "Front  door", with both inner
    // spaces kept.
    caption->captionTextView->setPlainText(" \n Front  door \n");
    EXPECT_TRUE(caption->placeHolderLabel->isHidden());
    caption->doneButtonAction();
    settle();
    EXPECT_EQ(owner.calls.last(), "[Front  door] 2000");

    owner.calls.clear();
    caption = open();
    // The held overlay is handed to the screen, so leaving the screen has to release it as well.
    caption->overlay = ActivityIndicator::hold();
    caption->backAction();
    settle();
    EXPECT_TRUE(owner.calls.isEmpty()) << "close drops the image";
    EXPECT_FALSE(ActivityIndicator::shared().isVisible()) << "and takes the overlay with it";
}

TEST_F(ImageScreens, PreviewPagesCaptionsAndDeletions)
{
    auto images = field("Image");
    // The image field is second in the list, so its index 1 matches the collectionViewTag set
    // below and comes back in the owner's report.
    auto task = selectTask(1, 4, {field("Text"), images});
    CaptionOwner owner;
    ImagesPreview preview;
    preview.delegate = &owner;
    preview.setImages(QStringList{"a", "b", "c", "d", "e"});
    preview.imageType = ImageType::customFieldImage;
    preview.collectionViewTag = 1;
    auto caption = std::make_shared<Caption>(QJsonObject{{"caption_data", "Top shelf"}});
    preview.captionArray = {caption};
    preview.isDeleteButtonHidden = false;
    preview.show();
    // Indexes count from 0 and the label from 1, so index 2 of five images reads "3/5".
    preview.showImage(2);
    EXPECT_EQ(preview.pageNumber->text(), "3/5");
    EXPECT_FALSE(preview.deleteButton->isHidden()) << "arrived, not a before-start field";
    EXPECT_EQ(preview.captionAt(0), "Top shelf");
    EXPECT_EQ(preview.captionAt(3), "") << "a shorter caption list";

    // This step just asks the owner, naming image 2 and field 1. The page itself goes with
    // deleteCurrentImage, after which index 2 points at the next of the four remaining images:
    // "3/4".
    preview.deleteAction();
    EXPECT_EQ(owner.calls, QStringList{"field 2 1"});
    preview.deleteCurrentImage();
    EXPECT_EQ(preview.pageNumber->text(), "3/4");
    // Index 3 is the last of four. Once it is removed three images remain, so the index has to
    // step back to 2, which reads "3/3".
    preview.currentIndex = 3;
    preview.deleteCurrentImage();
    EXPECT_EQ(preview.pageNumber->text(), "3/3") << "the last page goes: the one before shows";
    // With a single image there is no neighbour to move to, so removing it asks the owner to close
    // the preview.
    preview.setImages(QStringList{"only"});
    preview.showImage(0);
    preview.deleteCurrentImage();
    EXPECT_EQ(owner.calls.last(), "dismiss");

    preview.setImages(QStringList{"a", "b"});
    preview.captionArray = {caption};
    preview.showImage(0);
    ImagePreviewCell *page = preview.currentCell();
    ASSERT_TRUE(page);
    // The same call zooms in to 2 and back to 1. Paging is off while zoomed and returns together
    // with the caption.
    preview.setZoom();
    EXPECT_EQ(page->zoomScale(), 2);
    EXPECT_FALSE(preview.isPagingEnabled());
    EXPECT_TRUE(page->captionTextView->isHidden()) << "zoomed: no caption";
    preview.setZoom();
    EXPECT_EQ(page->zoomScale(), 1);
    EXPECT_TRUE(preview.isPagingEnabled());
    EXPECT_FALSE(page->captionTextView->isHidden());
    preview.hideTopBottomView();
    EXPECT_TRUE(page->captionTextView->isHidden()) << "bars hidden: no caption";
    preview.hideTopBottomView();

    // The preview shares the task object and works out the button again in showImage, so a change
    // of status or flag is followed by that call.
    task->jobStatus = 2;
    preview.showImage(0);
    EXPECT_FALSE(preview.deleteButton->isHidden()) << "finished: the owner's flag alone";
    preview.isDeleteButtonHidden = true;
    preview.showImage(0);
    EXPECT_TRUE(preview.deleteButton->isHidden());
    preview.imageType = ImageType::image;
    task->jobStatus = 4;
    preview.showImage(0);
    EXPECT_TRUE(preview.deleteButton->isHidden()) << "task images: never";
}

// Uses absent rule values, which differ from 0. With status 4 the missing arrived value must not
// matter; with status 1 it is needed, and its absence hides the button.
TEST_F(ImageScreens, PreviewDeletionReadsOnlyTheRuleValueItsStatusNeeds)
{
    auto task = selectTask(1, 4, {field("Image")});
    task->setRuleValue(&TasksAssignedToDate::arrivedOptionalField, std::nullopt);
    task->setRuleValue(&TasksAssignedToDate::acceptOptionalField, std::nullopt);
    ImagesPreview preview;
    preview.setImages(QStringList{"a"});
    preview.imageType = ImageType::customFieldImage;
    preview.collectionViewTag = 0;
    preview.isDeleteButtonHidden = true; // applying the flag would hide it
    preview.show();
    // Shown by hand first, so that the check after showImage can tell a button that was left alone
    // from one that was hidden.
    preview.deleteButton->show();
    preview.showImage(0);
    EXPECT_FALSE(preview.deleteButton->isHidden()) << "arrived needs no arrived value";
    task->jobStatus = 1;
    preview.showImage(0);
    EXPECT_TRUE(preview.deleteButton->isHidden()) << "started without an arrived value";
}

} // namespace
} // namespace drovel::test
