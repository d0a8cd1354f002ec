#pragma once
#include "profile/ProfileTextView.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace kit {
class ActivityIndicatorView;
class ImageView;
} // namespace kit

namespace drovel {

class ProfileViewCellDelegate;
enum class SubscriptionPlanFields;

// The one row of the profile table: icon, caption, value (a ProfileTextView whose tag is the row),
// underline, placeholder, message under the value and a lock image on read-only rows. Each
// configure operation sets every view it touches, so a reused cell carries nothing over; in edit
// mode it checks the value it shows and limits what is typed. It keeps no value of its own: the
// profile screen owns the values and is told of every edit through the delegate. Loaded from the
// nib "ProfileViewCell".
class ProfileViewCell : public QWidget, public ProfileTextViewDelegate {
    Q_OBJECT
public:
    explicit ProfileViewCell(QWidget *parent = nullptr);
    ~ProfileViewCell() override;

    static inline const QString nibName = QStringLiteral("ProfileViewCell");
    static inline const QString reuseIdentifier = QStringLiteral("ProfileViewCell");

    // Rows by the text view's tag.
    enum Row { nameRow = 0, phoneRow, emailRow, teamRow, tagsRow, oldPasswordRow, newPasswordRow, retypePasswordRow };
    static constexpr int maximumNameLength = 30;
    static constexpr int maximumPhoneLength = 16;
    // A phone of this many characters or fewer (trimmed) is not a phone number.
    static constexpr int shortestInvalidPhone = 7;
    static constexpr int shortestPassword = 6;

    // Colours.
    static inline const QColor underlineAtRest = QColor(0, 0, 0, 13);
    static inline const QColor underlineEditing = QColor(5, 179, 70);
    static inline const QColor underlineInvalid = QColor(226, 87, 76);
    static inline const QColor messageRed = QColor(255, 0, 0);
    static inline const QColor readOnlyText = QColor(0, 0, 0, 128);
    static inline const QColor editableText = QColor(0, 0, 0);
    static inline const QColor captionText = QColor(0, 0, 0, 77);

    // ---- Outlets ----
    QPointer<kit::ActivityIndicatorView> textViewActivityIndicator; // no row uses it
    QPointer<kit::ImageView> rigthImage; // the lock of read-only rows
    QPointer<kit::ImageView> leftImage;
    QPointer<QLabel> cellLabel;
    QPointer<QWidget> verticalLine; // the underline; its colour carries the state
    QPointer<QLabel> labelBelowTextField;
    // The gap under the value that makes room for the message: 0 without one.
    double bottomConstraint = 0;
    QPointer<QLabel> placeHolderLabel; // the text view's placeholder
    QPointer<ProfileTextView> textView;

    static constexpr double defaultBottomConstraintValue = 20;
    // Set by the screen before every configure; never cleared by the cell.
    ProfileViewCellDelegate *delegate = nullptr;

    // ---- Configure operations, one per kind of row ----
    void configureNameRow(bool editing, const QString &name, bool valid);
    void configurePhoneRow(bool editing, const QString &phone);
    // The signed-in agent's e-mail; never editable.
    void configureEmailRow();
    // Team and tags.
    void configureListRow(bool editing, const QString &value, const QString &title);
    // In view mode: "Password" and six "*", whatever the password.
    void configureOldPasswordRow(bool editing, const QString &password);
    void configureNewPasswordRow(bool editing, const QString &newPassword, const QString &oldPassword);
    void configureRetypePasswordRow(bool editing, const QString &retypedPassword, const QString &newPassword);
    // Read-only, from the signed-in agent's plan.
    void configurePlanRow(SubscriptionPlanFields field);

    // The same operations under their older names.
    void setUpNameRow(bool editing, const QString &name, bool valid) { configureNameRow(editing, name, valid); }
    void setUpPhoneRow(bool editing, const QString &phone) { configurePhoneRow(editing, phone); }
    void setUpEmailRow() { configureEmailRow(); }
    void setUpTeamRow(bool editing, const QString &value, const QString &title)
    {
        configureListRow(editing, value, title);
    }
    void setUpOldPasswordRow(bool editing, const QString &password) { configureOldPasswordRow(editing, password); }
    void setUpNewPasswordRow(bool editing, const QString &newPassword, const QString &oldPassword)
    {
        configureNewPasswordRow(editing, newPassword, oldPassword);
    }
    void setUpRetypePasswordRow(bool editing, const QString &retypedPassword, const QString &newPassword)
    {
        configureRetypePasswordRow(editing, retypedPassword, newPassword);
    }
    void setUpSubscriptionRow(SubscriptionPlanFields field) { configurePlanRow(field); }

    // A message under the value: its text in red, the underline in the given colour, the gap opened.
    void showMessage(const QString &message, const QColor &underline);
    // No message: label hidden, underline at rest, gap closed.
    void hideMessage();
    QColor underlineColor() const;
    // The value's colour and the icon's tint.
    QColor valueColor() const;
    bool isPlaceholderShown() const;
    bool isLockShown() const;

    // The plan's dates as the validity row shows them.
    static QString planDatesText(const QString &start, const QString &end);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // ProfileTextViewDelegate: the row's editing rules.
    bool textViewShouldBeginEditing(ProfileTextView &view) override;
    bool shouldChangeText(ProfileTextView &view, const ProfileTextChange &change) override;
    void textViewDidChange(ProfileTextView &view) override;
    bool textViewShouldEndEditing(ProfileTextView &view) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    void layoutSubviews();
    struct Look;
    void apply(const Look &look);
    static Look passwordLook(const QString &caption, const QString &value, bool editing, Qt::EnterKeyType returnKey);
    // Placeholder for an empty password, the short-password message under six characters; true otherwise.
    bool markPasswordLength(const QString &password);
    void setUnderline(const QColor &color);
    void setPlaceholderShown(bool shown);
};

} // namespace drovel
