/*
 * Shows image pickers against an ImagePickerProvider that plays the device, and checks how each
 * one ends. A test sets the provider's answer and images, installs it with setProvider and
 * presents a picker; the result comes through the main queue to the delegate, and to the
 * completion if one is set. Presenter takes one picker through this whole course, and Recorder
 * counts the endings. The provider is shared by all pickers, so it stays in place until it is
 * replaced or the kit is reset.
 */
#include "support/ConsoleCapture.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/media/ImagePicker.h"
#include "kit/media/ImagePickerDelegate.h"
#include "kit/media/ImagePickerProvider.h"
#include "kit/core/Shared.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <gtest/gtest.h>

using drovel::test::ConsoleCapture;
using kit::ImagePicker;
using kit::ImagePickerProvider;
using Answer = ImagePickerProvider::Answer;
using Source = ImagePicker::SourceType;
using Status = ImagePicker::AuthorizationStatus;

namespace {
QImage filled(QColor colour, QSize size = {8, 6})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Records how pickers ended.
struct Recorder : kit::ImagePickerDelegate {
    int picked = 0;
    int cancelled = 0;
    ImagePicker::Info info;
    void imagePickerDidFinishPicking(ImagePicker &, const ImagePicker::Info &i) override
    {
        ++picked;
        info = i;
    }
    void imagePickerDidCancel(ImagePicker &) override { ++cancelled; }
};

// A screen that presents pickers.
struct Presenter {
    kit::ViewController screen;
    Recorder recorder;

    Presenter() { screen.view()->resize(390, 844); }
    // Presents a picker and lets it run; checks it answered once, after the call, and closed itself.
    void run(Source source, ImagePicker::CameraDevice device = ImagePicker::CameraDevice::rear)
    {
        // The picker deletes itself once it has ended, so nothing here does; the guarded pointer
        // turns null when that has happened.
        auto *picker = new ImagePicker;
        picker->setSourceType(source);
        picker->setCameraDevice(device);
        picker->setDelegate(&recorder);
        QPointer<ImagePicker> alive(picker);
        screen.present(picker, true);
        EXPECT_EQ(recorder.picked + recorder.cancelled, 0) << "answered before the call returned";
        // The answer may need a second trip through the main queue, hence two drains.
        kit::Dispatch::drainMain();
        kit::Dispatch::drainMain();
        EXPECT_EQ(recorder.picked + recorder.cancelled, 1);
        kit::Clock::advance(1);
        // deleteLater posts an event that Qt holds back until control returns to the event loop,
        // so it is sent here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(screen.presentedViewController(), nullptr);
        EXPECT_TRUE(alive.isNull());
    }
};
} // namespace

TEST(ImagePicker, TheStandInDeviceAnswersEachOutcome)
{
    // One row per outcome: picks says whether an image or a cancel is expected, and status is the
    // access state to be reported. A refused permission stops the camera, while the library still
    // picks under the same refused status.
    struct Case {
        Answer answer;
        Source source;
        bool picks;
        bool cameraAvailable;
        Status status;
    };
    const Case cases[] = {
        {Answer::image, Source::camera, true, true, Status::authorized},
        {Answer::image, Source::photoLibrary, true, true, Status::authorized},
        {Answer::cancel, Source::camera, false, true, Status::authorized},
        {Answer::noCamera, Source::camera, true, false, Status::authorized}, // falls back to the library
        {Answer::permissionDenied, Source::camera, false, true, Status::denied},
        {Answer::permissionDenied, Source::photoLibrary, true, true, Status::denied},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(&c - cases));
        // A new provider for each case starts with an empty request list, so exactly one entry
        // must be there at the end.
        auto device = std::make_shared<ImagePickerProvider>();
        device->answer = c.answer;
        device->image = filled(Qt::red);
        device->editedImage = filled(Qt::blue, {4, 4});
        ImagePicker::setProvider(device);
        EXPECT_TRUE(ImagePicker::isSourceTypeAvailable(Source::photoLibrary));
        EXPECT_EQ(ImagePicker::isSourceTypeAvailable(Source::camera), c.cameraAvailable);
        EXPECT_EQ(ImagePicker::authorizationStatus(), c.status);

        Presenter presenter;
        presenter.run(c.source);
        EXPECT_EQ(presenter.recorder.picked, c.picks ? 1 : 0);
        EXPECT_EQ(presenter.recorder.cancelled, c.picks ? 0 : 1);
        if (c.picks) {
            EXPECT_EQ(presenter.recorder.info.originalImage, device->image);
            // image() prefers the edited picture: the blue one of 4 by 4 comes back, although the
            // red one of 8 by 6 is kept beside it.
            EXPECT_EQ(presenter.recorder.info.image(), device->editedImage);
        }
        ASSERT_EQ(device->requests.size(), 1);
        // Without a camera the library answers, yet the recorded request still names the camera
        // the caller chose.
        EXPECT_EQ(device->requests.first().sourceType, c.source);
    }
}

TEST(ImagePicker, TheFrontCameraIsAskedForAndTheCompletionPrecedesTheDelegate)
{
    auto device = std::make_shared<ImagePickerProvider>();
    device->image = filled(Qt::green);
    ImagePicker::setProvider(device);
    kit::ViewController screen;
    Recorder recorder;
    auto *picker = new ImagePicker;
    picker->setSourceType(Source::camera);
    picker->setCameraDevice(ImagePicker::CameraDevice::front);
    picker->setDelegate(&recorder);
    // -1 stands for a completion that never ran. A 0 afterwards means it ran before the delegate
    // was told, a 1 that it ran after.
    int delegateCallsAtCompletion = -1;
    picker->setCompletion([&](const std::optional<ImagePicker::Info> &info) {
        EXPECT_TRUE(info.has_value());
        delegateCallsAtCompletion = recorder.picked;
    });
    screen.present(picker, false);
    kit::Dispatch::drainMain();
    kit::Dispatch::drainMain();
    EXPECT_EQ(delegateCallsAtCompletion, 0);
    EXPECT_EQ(recorder.picked, 1);
    ASSERT_EQ(device->requests.size(), 1);
    EXPECT_EQ(device->requests.first().cameraDevice, ImagePicker::CameraDevice::front);
}

TEST(ImagePicker, AccessRequestsAnswerAfterTheCallAndSettleTheStatus)
{
    auto device = std::make_shared<ImagePickerProvider>();
    device->authorization = Status::notDetermined;
    device->grantsAccess = false;
    ImagePicker::setProvider(device);
    EXPECT_EQ(ImagePicker::authorizationStatus(), Status::notDetermined);
    std::optional<bool> granted;
    ImagePicker::requestAccess([&](bool answer) {
        EXPECT_TRUE(kit::Dispatch::isMainThread());
        granted = answer;
    });
    EXPECT_FALSE(granted.has_value());
    kit::Dispatch::drainMain();
    // An empty optional does not equal false, so this also proves that the answer arrived.
    EXPECT_EQ(granted, false);
    EXPECT_EQ(ImagePicker::authorizationStatus(), Status::denied);
    EXPECT_EQ(device->accessRequests, 1);

    // Back to undecided, so that the second request has something to settle; granted still holds
    // false, so true can come only from the new answer.
    device->authorization = Status::notDetermined;
    device->grantsAccess = true;
    ImagePicker::requestAccess([&](bool answer) { granted = answer; });
    kit::Dispatch::drainMain();
    EXPECT_EQ(granted, true);
    EXPECT_EQ(ImagePicker::authorizationStatus(), Status::authorized);

    // The kit's reset drops the stand-in.
    kit::Shared::resetAllForTests();
    EXPECT_EQ(ImagePicker::provider(), nullptr);
}

TEST(ImagePicker, WithoutAScreenOrAStandInNothingOpensAndThePickerCancels)
{
    ConsoleCapture console;
    // Other tests here leave a provider installed, so this one stops at once if one is still in
    // place.
    ASSERT_EQ(ImagePicker::provider(), nullptr);
    // The real device answers too: without a camera that refused to open, access is authorised.
    EXPECT_EQ(ImagePicker::authorizationStatus(), Status::authorized);
    for (Source source : {Source::photoLibrary, Source::camera}) {
        Presenter presenter;
        presenter.run(source);
        EXPECT_EQ(presenter.recorder.cancelled, 1);
    }
    // qobject_cast gives null for a widget that is not a file dialog, so a dialog left open fails
    // the check.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QFileDialog *>(widget), nullptr);
    EXPECT_TRUE(console.saw(QStringLiteral("image picker: no screen to pick on")));

    // Over a widget no screen owns, the picker is a window of its own and goes when it ends.
    QWidget plain;
    Recorder recorder;
    auto *picker = new ImagePicker;
    picker->setDelegate(&recorder);
    QPointer<ImagePicker> alive(picker);
    picker->presentOver(&plain);
    kit::Dispatch::drainMain();
    kit::Dispatch::drainMain();
    EXPECT_EQ(recorder.cancelled, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}
