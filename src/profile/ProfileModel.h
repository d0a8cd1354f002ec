#pragma once
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace drovel {

class FleetInfoDetails;

// Change detection, password rules and the profile's two saves to "edit_profile_information2":
// the edited texts as JSON, the photo as a multipart form. It keeps no state. Main thread.
class ProfileModel {
public:
    // The first failing password rule, or valid with an empty message and row 0.
    struct PasswordCheck {
        bool valid = true;
        QString message;
        int row = 0;
    };
    // The name as the platform keeps it: the first word, and the later words joined by single
    // spaces (runs of blanks give no empty words).
    struct NameParts {
        QString firstName;
        QString lastName;
    };
    using Answer = std::function<void(bool success, const QJsonObject &reply)>;

    static bool hasPasswordInput(const FleetInfoDetails &record);
    // Name, phone, team name or tags differ from the session record's (a value on one side only is a
    // difference), or a password was typed. Without a session record every value counts as absent.
    static bool hasProfileChanges(const FleetInfoDetails &record, const FleetInfoDetails *session);
    static PasswordCheck validatePasswords(const FleetInfoDetails &record);

    static NameParts splitName(const QString &name);
    // "timezone": minus the zone's offset from GMT at that moment, in minutes.
    static qint64 timezoneParameter(const QDateTime &now);
    // The fields both saves share: "access_token", "timezone", "device_token", "voice_token",
    // "device_type".
    static QJsonObject sessionFields(const QDateTime &now = QDateTime::currentDateTime());
    // The text save's JSON body for the editable copy. The re-typed password is not sent.
    static QJsonObject saveParameters(const FleetInfoDetails &copy,
                                      const QDateTime &now = QDateTime::currentDateTime());

    // Sends the photo; answers once on the main thread, not at all once the context is destroyed:
    // (true, reply) for status 200, else (false, {"message": why}). Offline nothing is sent.
    void uploadProfileImage(const QImage &image, Answer answer, QObject *context = nullptr) const;
    // The upload's answer as the screen hears it.
    static void handleUploadResponse(bool success, const QJsonObject &reply, const Answer &answer);

    // What a 200 of either save changes in the session: a text "fleetImage" replaces the photo's
    // address; a non-empty "access_token" becomes the session's token. Tokens are never logged.
    static void applyEditProfileData(const QJsonObject &reply);
    // The saved edits, copied into a changed copy of the session record (only after a 200).
    static void applySavedEdits(const FleetInfoDetails &copy);

    // "view_signup_fleet"'s data applied to a changed copy of the session record: "is_editable" and
    // "is_team_enabled" (numbers or numeric texts), and, when "signup_template_items" is a list,
    // the template fields. Returns the template name to open, or absent when there is no list.
    static std::optional<QString> applySignupFleetData(const QJsonObject &data);

    // The log-out sheet's warning for this many unsent records in the app language.
    static QString unsyncedWarning(const QString &languageCode, const QString &callTaskAs);
};

} // namespace drovel
