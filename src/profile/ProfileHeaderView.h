#pragma once
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kit {
class ActivityIndicatorView;
class ImageView;
} // namespace kit

namespace drovel {

// The header of the profile section: the agent's circular picture with a camera badge, a dark
// overlay with a spinner while a new picture uploads, the line telling an agent who may not change
// the picture so, the caption and the edit / cancel button. It styles itself and loads the picture;
// the profile screen wires its taps and switches its states. Loaded from the nib "ProfileHeaderView".
class ProfileHeaderView : public QWidget {
    Q_OBJECT
public:
    explicit ProfileHeaderView(QWidget *parent = nullptr);
    ~ProfileHeaderView() override;

    static inline const QString nibName = QStringLiteral("ProfileHeaderView");
    static inline const QString placeholderImageName = QStringLiteral("img_placeholder");
    // The picture's width in the nib, for a 375-point-wide phone.
    static constexpr double nibPictureWidth = 110;
    static constexpr double restingPictureOffset = -18;
    // How far the picture moves down while the line about a locked picture shows.
    static constexpr double lockedPictureDrop = 30;
    static constexpr double captionLetterSpacing = 1.8;

    // Colours.
    static inline const QColor panelBackground = QColor(0, 0, 0, 13);
    static inline const QColor borderColor = QColor(0, 0, 0, 77);
    static inline const QColor badgeBackground = QColor(250, 250, 250);
    static inline const QColor themeBlue = QColor(70, 149, 246);
    static inline const QColor captionColor = QColor(0, 0, 0, 128);
    static inline const QColor overlayColor = QColor(0, 0, 0, 204);
    static inline const QColor badgeShadow = QColor(0, 0, 0, 128);

    // ---- Outlets and constraints ----
    double imageViewYConstraint = restingPictureOffset; // the picture's vertical offset
    QPointer<QLabel> errorLabel;
    QPointer<kit::ImageView> profilePic;
    QPointer<kit::ImageView> cameraImage; // the badge; the screen puts its tap here
    QPointer<QWidget> profileHeaderView;  // the background panel
    QPointer<QLabel> headerLabel;
    QPointer<QPushButton> editButton;
    QPointer<QWidget> transView; // the overlay during an upload
    QPointer<kit::ActivityIndicatorView> profilePicActivityIndicator;
    double widthOfProfileImage = nibPictureWidth;
    double camraImageBottom = 0;

    // Makes the picture circular and loads the signed-in agent's picture through the image cache:
    // a cached picture shows at once, else the placeholder until the download arrives.
    void loadProfilePicture();
    void configure() { loadProfilePicture(); }

    void styleCameraBadge();
    void styleHeaderLabel();
    void styleEditButton();
    void styleUploadOverlay();

    // ---- States the screen switches ----
    // The edit button selected ("Cancel") and the caption "EDIT ACCOUNT DETAILS" while editing;
    // "Edit" and "ACCOUNT DETAILS" otherwise; the letter spacing kept either way.
    void setEditMode(bool editing);
    void setEditButtonSelected(bool selected);
    bool isEditButtonSelected() const { return m_editSelected; }
    // Sets the caption with its letter spacing.
    void setHeaderTitle(const QString &title);
    // The agent may not change the picture: the line shows, the picture moves down, the badge
    // ignores taps.
    void showPictureLocked();
    bool isCameraBadgeTappable() const;
    // The new picture under the overlay and the spinner while it uploads.
    void showUploading(const QImage &picture);
    bool isUploading() const;
    // Overlay and spinner gone; a failed upload puts back the agent's previous picture (or the
    // placeholder).
    void endUploading(bool succeeded);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    void layoutSubviews();

    bool m_editSelected = false;
};

} // namespace drovel
