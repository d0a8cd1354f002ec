/*
 * Builds, styles and lays out the profile header, and switches it between its editing,
 * locked-picture and uploading looks. The constructor creates the views, then awakeFromNib settles
 * the picture's width before the styling that derives sizes from it. State changes that affect
 * placement end in layoutSubviews, which computes the geometry from the current size and fields.
 * Construction does not load the agent's picture: loadProfilePicture does that, and a failed
 * upload calls it again.
 */
#include "profile/ProfileHeaderView.h"

#include "net/ImageLoader.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace drovel {
namespace {
// Layout in points beyond the named constraints.
constexpr int panelHeight = 40;
constexpr int panelMargin = 16;
constexpr double badgeRatio = 0.3; // of the picture's width
constexpr int errorGap = 8;
// A pad's picture grows by this much over the nib's.
constexpr double padPictureGrowth = 200;
constexpr double padBadgeOffset = -30;

QFont regularFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12));
}

QString editButtonStyle(const QColor &title)
{
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }").arg(title.name());
}
} // namespace

ProfileHeaderView::ProfileHeaderView(QWidget *parent) : QWidget(parent)
{
    profileHeaderView = new QWidget(this);
    headerLabel = new QLabel(profileHeaderView);
    editButton = new QPushButton(profileHeaderView);
    profilePic = new kit::ImageView(this);
    profilePic->setContentMode(kit::ImageView::ContentMode::scaleAspectFill);
    // Siblings stack in creation order, later ones on top: the overlay covers the picture, the
    // spinner lies over the overlay, and the badge stays above both.
    transView = new QWidget(this);
    profilePicActivityIndicator = new kit::ActivityIndicatorView(this, Qt::white);
    cameraImage = new kit::ImageView(this);
    cameraImage->setContentMode(kit::ImageView::ContentMode::center);
    errorLabel = new QLabel(this);
    errorLabel->setWordWrap(true);
    errorLabel->setAlignment(Qt::AlignCenter);
    awakeFromNib();
}

ProfileHeaderView::~ProfileHeaderView() = default;

void ProfileHeaderView::awakeFromNib()
{
    // This must run once and before the styling: the width is changed in place, and the badge and
    // overlay take their radii from it. A pad gets 110 + 200 = 310; a 414-wide phone gets 110 /
    // 375 * 414 = 121.44.
    if (kit::Device::isPad()) {
        camraImageBottom = padBadgeOffset;
        widthOfProfileImage += padPictureGrowth;
    } else {
        widthOfProfileImage = widthOfProfileImage / 375 * constants::screenWidth();
        camraImageBottom = 0;
    }
    styleCameraBadge();
    styleUploadOverlay();
    styleEditButton();
    styleHeaderLabel();
    kit::View::setBackgroundColor(profileHeaderView, panelBackground);
    kit::View::setBorder(profileHeaderView, 0.5, borderColor);
    errorLabel->hide();
    imageViewYConstraint = restingPictureOffset;
    errorLabel->setText(pleaseContactSystemAdministratorToUpdateYourProfilePictureText());
    errorLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(12)));
    layoutSubviews();
}

void ProfileHeaderView::loadProfilePicture()
{
    kit::View::setCornerRadius(profilePic, widthOfProfileImage / 2);
    profilePic->setClipsToBounds(true);
    const auto agent = Singleton::shared().fleetDetails.load();
    const QString address = agent ? agent->fleetImage.value_or(QString()) : QString();
    ImageLoader::setImageFromURL(profilePic, address, Singleton::shared().imageFromBundle(placeholderImageName));
    kit::View::setBorder(profilePic, 1, borderColor);
}

void ProfileHeaderView::styleCameraBadge()
{
    const double badge = widthOfProfileImage * badgeRatio;
    kit::View::setCornerRadius(cameraImage, badge / 2);
    kit::View::setBackgroundColor(cameraImage, badgeBackground);
    cameraImage->setImage(Singleton::shared().imageFromBundle(QStringLiteral("profileCamera")));
    cameraImage->setTemplateTint(themeBlue);
    // This is the flag isCameraBadgeTappable reads. Styling the badge again after
    // showPictureLocked would make it tappable while the line about the lock still shows.
    cameraImage->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    cameraImage->setClipsToBounds(false);
    kit::View::Shadow shadow;
    shadow.offset = QPointF(1, 1);
    shadow.opacity = 0.7;
    shadow.color = badgeShadow;
    shadow.radius = 3;
    kit::View::setShadow(cameraImage, shadow);
}

void ProfileHeaderView::styleHeaderLabel()
{
    headerLabel->setFont(regularFont());
    kit::View::setTextColor(headerLabel, captionColor);
    setHeaderTitle(accountDetailsCapText());
}

void ProfileHeaderView::styleEditButton()
{
    editButton->setFont(regularFont());
    setEditButtonSelected(false);
}

void ProfileHeaderView::styleUploadOverlay()
{
    transView->hide();
    kit::View::setCornerRadius(transView, widthOfProfileImage / 2);
    kit::View::setBackgroundColor(transView, overlayColor);
    profilePicActivityIndicator->hide();
}

void ProfileHeaderView::setEditMode(bool editing)
{
    setEditButtonSelected(editing);
    setHeaderTitle(editing ? accountDetailsIOSText() : accountDetailsCapText());
}

// Leaves the caption alone; setEditMode changes both together. Construction reaches this through
// styleEditButton, so the layout pass at its end needs the child views to exist already.
void ProfileHeaderView::setEditButtonSelected(bool selected)
{
    m_editSelected = selected;
    editButton->setText(selected ? cancelText() : editText());
    editButton->setStyleSheet(editButtonStyle(selected ? QColor(Qt::black) : themeBlue));
    // "Cancel" is wider than "Edit".
    layoutSubviews();
}

void ProfileHeaderView::setHeaderTitle(const QString &title)
{
    headerLabel->setText(title);
    // The spacing lives in the font, so it is set again with every text.
    addCharacterSpacing(headerLabel, captionLetterSpacing);
}

void ProfileHeaderView::showPictureLocked()
{
    // Checked before the line shows, so a repeated call does not move the picture again. The
    // offset goes from -18 to -48, which places the picture 30 higher in layoutSubviews and leaves
    // more room for the line below it.
    if (errorLabel->isHidden())
        imageViewYConstraint -= lockedPictureDrop;
    errorLabel->show();
    cameraImage->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    layoutSubviews();
}

bool ProfileHeaderView::isCameraBadgeTappable() const
{
    return !cameraImage->testAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProfileHeaderView::showUploading(const QImage &picture)
{
    profilePic->setImage(picture);
    transView->show();
    profilePicActivityIndicator->show();
    profilePicActivityIndicator->startAnimating();
}

bool ProfileHeaderView::isUploading() const
{
    // The overlay's own hidden flag serves as the upload state, so the answer holds even while the
    // header itself is off screen.
    return !transView->isHidden();
}

void ProfileHeaderView::endUploading(bool succeeded)
{
    transView->hide();
    profilePicActivityIndicator->stopAnimating();
    profilePicActivityIndicator->hide();
    // showUploading replaced just the displayed image, so the address in the agent's details is
    // still there to load from. After a success the new picture simply stays.
    if (!succeeded)
        loadProfilePicture();
}

void ProfileHeaderView::resizeEvent(QResizeEvent *)
{
    layoutSubviews();
}

void ProfileHeaderView::layoutSubviews()
{
    const int w = width();
    profileHeaderView->setGeometry(0, height() - panelHeight, w, panelHeight);
    const QSize button = editButton->sizeHint();
    editButton->setGeometry(w - panelMargin - button.width(), (panelHeight - button.height()) / 2, button.width(),
                            button.height());
    // The caption starts 16 in and ends 16 before the button: with the button at 299 its width is
    // 299 - 32 = 267, so it ends at 283.
    headerLabel->setGeometry(panelMargin, 0, std::max(0, editButton->x() - 2 * panelMargin), panelHeight);

    // The picture is centred in the space above the panel, moved by its vertical offset; the locked
    // line sits under it.
    const int side = int(std::lround(widthOfProfileImage));
    // At rest the offset of -18 cancels the 18 added here, so the picture is centred: for height
    // 240 and side 110 the top is (240 - 40 - 110) / 2 = 45, and 15 once locked. The clamp in the
    // next step keeps the top from going above the view.
    const int pictureY = (height() - panelHeight - side) / 2 + int(std::lround(imageViewYConstraint)) + 18;
    const QRect picture((w - side) / 2, std::max(0, pictureY), side, side);
    profilePic->setGeometry(picture);
    transView->setGeometry(picture);
    const int spinner = int(profilePicActivityIndicator->spinnerSize());
    profilePicActivityIndicator->setGeometry(picture.center().x() - spinner / 2, picture.center().y() - spinner / 2,
                                             spinner, spinner);
    const int badge = int(std::lround(widthOfProfileImage * badgeRatio));
    cameraImage->setGeometry(picture.right() - badge, picture.bottom() - badge + int(std::lround(camraImageBottom)),
                             badge, badge);
    const int errorTop = picture.bottom() + errorGap;
    // With that same height of 240, the resting picture's bottom is 154, so the line starts at 162
    // and gets 200 - 162 - 4 = 34; once locked it gets 64. With no room left the height is 0, not
    // negative.
    errorLabel->setGeometry(panelMargin, errorTop, w - 2 * panelMargin,
                            std::max(0, profileHeaderView->y() - errorTop - errorGap / 2));
}

} // namespace drovel
