#pragma once
#include <QString>

namespace drovel {

// What the sign-up form holds while the agent types.
struct SignupVCModel {
    QString userName;
    QString firstName;
    QString lastName;
    QString useremail;
    QString userPhone;
    QString password;
    QString confirmPassword;
    // As shown, with its plus sign: "+1".
    QString countryCode;
};

} // namespace drovel
