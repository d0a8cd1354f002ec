/*
 * Exercises the profile header widget as loaded from its nib: picture size per device, where the
 * picture comes from, edit-mode titles, the locked state and the upload overlay. The fixture puts
 * an agent into the shared Singleton before each test, and loadProfilePicture() looks that agent
 * up on each call, so a test steers the result through agent->fleetImage and the image cache.
 * Device idiom, screen size and cache are process-wide state, and whatever a test sets there must
 * be in place before the header is built or the picture loaded.
 */
#include "profile/ProfileHeaderView.h"
#include "profile/ProfileViewCell.h"
#include "profile/ProfileViewController.h"

#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/ImageCache.h"
#include "util/Texts.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Device.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace drovel;

namespace {

const QString pictureAddress = QStringLiteral("https://images.example.org/agents/77.png");

// QImage leaves new pixels uninitialised, so the fill is what makes two images comparable. A
// different colour per role lets a plain equality check tell which picture is on show.
QImage solid(const QColor &color)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

class ProfileHeaderViewTest : public testing::Test {
protected:
    // The Singleton and the fixture share one agent object, so a test can change agent->fleetImage
    // later and the next loadProfilePicture() sees it.
    void SetUp() override
    {
        agent = std::make_shared<FleetInfoDetails>(QJsonObject());
        agent->fleetImage = pictureAddress;
        Singleton::shared().fleetDetails = agent;
    }

    // The width is read from the screen constants at the moment of the call, so a test that
    // changes the device must do so first. The header has no parent here and the caller owns it.
    std::unique_ptr<ProfileHeaderView> made()
    {
        std::unique_ptr<ProfileHeaderView> header(kit::Nib::loadFirst<ProfileHeaderView>(ProfileHeaderView::nibName));
        header->resize(int(constants::screenWidth()), 280);
        return header;
    }

    std::shared_ptr<FleetInfoDetails> agent;
};

TEST_F(ProfileHeaderViewTest, PictureSizeFollowsTheDevice)
{
    struct Case { kit::Device::Idiom idiom; int width; double picture; double badgeOffset; };
    // On a phone the picture grows with the width from a base of 110 at 375: at 414 it is 110 *
    // 414 / 375 = 121.44. The pad expects a flat 310, not a scaled value, and lifts the badge
    // offset to -30.
    const Case cases[] = {
        {kit::Device::Idiom::Phone, 375, 110, 0},
        {kit::Device::Idiom::Phone, 414, 110.0 * 414 / 375, 0},
        {kit::Device::Idiom::Pad, 768, 310, -30},
    };
    // From the cache: no request for the picture leaves the machine.
    ImageCache::shared().setObject(pictureAddress, solid(Qt::gray));
    for (const auto &c : cases) {
        // Reset, idiom and size all come before made(), because the picture width and badge offset
        // are checked as soon as the header exists, before any picture is loaded.
        constants::resetForTests();
        kit::Device::setIdiom(c.idiom);
        kit::Device::setScreenSize(QSize(c.width, 1000));
        auto header = made();
        EXPECT_NEAR(header->widthOfProfileImage, c.picture, 1e-9) << c.width;
        EXPECT_EQ(header->camraImageBottom, c.badgeOffset) << c.width;
        header->loadProfilePicture();
        // The radius keeps its fraction while the widget has whole pixels: for 121.44 the radius
        // is 60.72 and the width 121.
        EXPECT_NEAR(kit::View::cornerRadius(header->profilePic), c.picture / 2, 1e-9) << "a circle";
        EXPECT_NEAR(kit::View::cornerRadius(header->transView), c.picture / 2, 1e-9);
        EXPECT_EQ(header->profilePic->width(), qRound(c.picture));
    }
}

TEST_F(ProfileHeaderViewTest, PictureComesFromTheCacheElseThePlaceholder)
{
    const QImage cached = solid(Qt::darkCyan);
    ImageCache::shared().setObject(pictureAddress, cached);
    auto header = made();
    header->loadProfilePicture();
    EXPECT_EQ(header->profilePic->image(), cached) << "shown at once, no request";
    EXPECT_EQ(kit::View::borderWidth(header->profilePic), 1);
    EXPECT_EQ(kit::View::borderColor(header->profilePic), ProfileHeaderView::borderColor);

    const QImage placeholder = Singleton::shared().imageFromBundle(ProfileHeaderView::placeholderImageName);
    // A null placeholder would equal a null picture, and the comparisons below would then pass
    // with nothing on show.
    ASSERT_FALSE(placeholder.isNull());
    // Two ways of having no address: no value at all, and a value holding a null string. The first
    // round also proves that the placeholder replaces the cached picture shown above.
    for (const auto &address : {std::optional<QString>(), std::optional<QString>(QString())}) {
        agent->fleetImage = address;
        header->loadProfilePicture();
        EXPECT_EQ(header->profilePic->image(), placeholder);
    }
    Singleton::shared().fleetDetails = std::shared_ptr<FleetInfoDetails>();
    header->loadProfilePicture();
    EXPECT_EQ(header->profilePic->image(), placeholder) << "no agent";
}

TEST_F(ProfileHeaderViewTest, EditModeSwitchesTitlesAndKeepsTheSpacing)
{
    auto header = made();
    EXPECT_EQ(header->editButton->text(), editText());
    EXPECT_EQ(header->headerLabel->text(), accountDetailsCapText());
    // Going in, out and in again covers both directions and a repeated entry.
    for (bool editing : {true, false, true}) {
        header->setEditMode(editing);
        EXPECT_EQ(header->isEditButtonSelected(), editing);
        EXPECT_EQ(header->editButton->text(), editing ? cancelText() : editText());
        EXPECT_EQ(header->headerLabel->text(), editing ? accountDetailsIOSText() : accountDetailsCapText());
        // QFont keeps spacing in 64ths, so 1.8 may read back as about 1.797; hence the tolerance.
        EXPECT_NEAR(header->headerLabel->font().letterSpacing(), 1.8, 0.01);
        EXPECT_EQ(header->headerLabel->font().letterSpacingType(), QFont::AbsoluteSpacing);
    }
}

TEST_F(ProfileHeaderViewTest, LockedPictureMovesDownAndTheBadgeIgnoresTaps)
{
    auto header = made();
    header->show();
    // The native window has to be on screen before clicks can be sent through windowHandle().
    ASSERT_TRUE(QTest::qWaitForWindowExposed(header.get()));
    int taps = 0;
    new kit::TapGestureRecognizer(header->cameraImage, [&](kit::GestureRecognizer &) { ++taps; });
    const QPoint badge = header->cameraImage->geometry().center();
    EXPECT_TRUE(header->errorLabel->isHidden());
    EXPECT_EQ(header->imageViewYConstraint, -18);
    // Through the window, so the click lands on whatever view is under it.
    const auto click = [&](QPoint at) { QTest::mouseClick(header->windowHandle(), Qt::LeftButton, {}, at); };
    click(badge);
    EXPECT_EQ(taps, 1);

    const int pictureY = header->profilePic->y();
    header->showPictureLocked();
    // The second call proves the shift is not added again: -18 - 30 = -48, where a repeat would
    // give -78. Qt's y grows downwards, so the picture's y drops by 30 too.
    header->showPictureLocked();
    EXPECT_FALSE(header->errorLabel->isHidden());
    EXPECT_EQ(header->errorLabel->text(), pleaseContactSystemAdministratorToUpdateYourProfilePictureText());
    EXPECT_EQ(header->imageViewYConstraint, -48) << "lowered once";
    EXPECT_EQ(header->profilePic->y(), pictureY - 30);
    EXPECT_FALSE(header->isCameraBadgeTappable());
    // The centre is read afresh, since the badge may have moved along with the picture.
    click(header->cameraImage->geometry().center());
    EXPECT_EQ(taps, 1);
}

TEST_F(ProfileHeaderViewTest, UploadOverlayCoversTheNewPictureUntilTheUploadEnds)
{
    const QImage previous = solid(Qt::darkCyan);
    ImageCache::shared().setObject(pictureAddress, previous);
    auto header = made();
    header->loadProfilePicture();
    EXPECT_FALSE(header->isUploading());
    EXPECT_TRUE(header->profilePicActivityIndicator->isHidden());

    const QImage chosen = solid(Qt::magenta);
    // Failure goes first so that both rounds start with the previous picture on show; in the other
    // order the failed round would start from the chosen one.
    for (bool succeeded : {false, true}) {
        header->showUploading(chosen);
        EXPECT_EQ(header->profilePic->image(), chosen);
        EXPECT_TRUE(header->isUploading());
        EXPECT_FALSE(header->profilePicActivityIndicator->isHidden());
        EXPECT_TRUE(header->profilePicActivityIndicator->isAnimating());
        EXPECT_EQ(kit::View::backgroundColor(header->transView), ProfileHeaderView::overlayColor);

        header->endUploading(succeeded);
        EXPECT_FALSE(header->isUploading());
        EXPECT_TRUE(header->profilePicActivityIndicator->isHidden());
        EXPECT_FALSE(header->profilePicActivityIndicator->isAnimating());
        EXPECT_EQ(header->profilePic->image(), succeeded ? chosen : previous) << succeeded;
    }
}

// The header over a few rows in edit mode, for the eye.
TEST_F(ProfileHeaderViewTest, Screenshot)
{
    agent->fleetImage = QString();
    agent->email = QStringLiteral("mia.chen@example.org");
    QWidget page;
    page.setAutoFillBackground(true);
    page.setPalette(QPalette(Qt::white));
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = kit::Nib::loadFirst<ProfileHeaderView>(ProfileHeaderView::nibName);
    header->setFixedHeight(280);
    header->loadProfilePicture();
    header->setEditMode(true);
    // The layout hands the header to the page, which deletes it and the cells when it goes out of
    // scope.
    column->addWidget(header);
    // The retyped password differs from the new one on purpose, so that row is drawn with a
    // mismatch.
    const std::function<void(ProfileViewCell &)> rows[] = {
        [](auto &c) { c.configureNameRow(true, "Mia Chen", true); },
        [](auto &c) { c.configurePhoneRow(true, "5550123"); },
        [](auto &c) { c.configureEmailRow(); },
        [](auto &c) { c.configureNewPasswordRow(true, "secret", ""); },
        [](auto &c) { c.configureRetypePasswordRow(true, "secrex", "secret"); },
    };
    for (const auto &configure : rows) {
        auto *cell = kit::Nib::loadFirst<ProfileViewCell>(ProfileViewCell::nibName);
        configure(*cell);
        // This 375 has to match the page width set below, or the rows get heights meant for
        // another width.
        cell->setFixedHeight(cell->heightForWidth(375));
        column->addWidget(cell);
    }
    // Takes up the spare height, so the rows stay packed under the header.
    column->addStretch();
    page.resize(375, 700);
    page.show();
    const QImage shot = kit::Screenshot::grab(&page);
    EXPECT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("DROVEL_SCREENSHOTS");
    // Without the variable the test still draws and grabs the page but writes no file.
    if (!dir.isEmpty())
        EXPECT_TRUE(kit::Screenshot::save(shot, dir + QStringLiteral("/profile-header.png")));
}

} // namespace
