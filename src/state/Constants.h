#pragma once
#include "model/DetailSection.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <optional>

namespace drovel {

enum class DETAIL_ROWS { job, user, location, description, orderId, jobLoad, destinationLocation };

enum class ImageType : quint8 {
    none, image, customFieldImage, dropDownImage, createTaskImage, taskDescription, signatureImage,
    SignatureImage, signupSignatureImage, signupImage, audio, document, bankDocuments, bankDocImage
};

enum class SortingType { time = 0, distance = 1, pool = 2 };
enum class ScreenType { fromHome, fromWallet, fromHistory, fromAvailableTask };
enum class TransactionType { none = 0, debit = 1, credit = 2 };
enum class WalletType { none = 0, wallet = 1, credit = 2, other = 3, hourly = 4 };

enum class DRIVER_STATE {
    otp_pending = 2, otp_verified = 3, verification_pending = 4, resubmit_verificaton = 6,
    verified = 7, rejected = 5, acknowledged = 1
};

class FleetInfoDetails;
// The background-check consent comes before anything else: the sign-up template has a field, the
// background check is on and not yet authorised, and the agent waits for or has passed
// verification (4 or 7). A missing value fails the rule.
bool backgroundCheckConsentDue(const FleetInfoDetails &agent);

enum class HistoryEnum { today, yesterday, earlier };
enum class ERROR_TYPE { error, success, message };

enum class ADDED_DETAILS_TYPE {
    text_added, text_updated, signature_image_added, image_added, barcode_added, barcode_updated,
    text_deleted, barcode_deleted, custom_image_added, custom_image_deleted, custom_audio_added,
    custom_signature_image_added
};

// Raw-value creation: an integer that is no case's raw value gives no case.
std::optional<SortingType> sortingTypeFromRaw(int raw);
std::optional<TransactionType> transactionTypeFromRaw(int raw);
std::optional<WalletType> walletTypeFromRaw(int raw);
std::optional<DRIVER_STATE> driverStateFromRaw(int raw);
QString rawValue(ADDED_DETAILS_TYPE type);
std::optional<ADDED_DETAILS_TYPE> addedDetailsTypeFromRaw(const QString &raw);

// Task status codes.
enum class JOB_STATUS {
    assigned = 0, started = 1, successful = 2, failed = 3, arrived = 4, partial = 5, unassigned = 6,
    accepted = 7, declined = 8, canceled = 9, ignored = 11, okAcceptStatus = 12
};

// The step at which the first-run tutorial overlay starts.
enum class TUTORIAL_START_POINT { ALL_CLEAR, NEW_TASK, ONLY_ASSIGNED, ONLY_NEW_TASK, AFTER_ACCEPT, FULL_TUTORIAL };

// A marker type with no state, kept for callers that pass it as a key.
class StatusKey {};

// Screen-scaled lengths and device values, each fixed at its first read.
namespace constants {
QRectF screenBounds();
double screenWidth();
double scaledToScreenWidth(double length);
double scaledSize10();
double scaledSize12();
double scaledSize14();
double scaledSize16();
double scaledSize17();
double scaledSize18();
double scaledSize20();
double scaledSize24();
double scaledSize32();
double scaledSize36();
double scaledSize45();
double incentiveTextSize();
double pushBannerHeight();
double topWarningHeight();
// Computed at each call from the key window.
double safeAreaTopInset();
double navigationBarHeight();
QString deviceSystemVersion();
QString deviceName();

// Test-only: forget the values fixed at first read, so a test can change the screen.
void resetForTests();
} // namespace constants

// The colour palette.
namespace colors {
#define DROVEL_COLOR(name) const QColor &name();
DROVEL_COLOR(loaderBackdropColor) DROVEL_COLOR(overlayBackdropColor) DROVEL_COLOR(completedRowColor)
DROVEL_COLOR(alertRedColor) DROVEL_COLOR(tableButtonColor) DROVEL_COLOR(splashOct31StartColor)
DROVEL_COLOR(splashOct31EndColor) DROVEL_COLOR(splashOct30StartColor) DROVEL_COLOR(splashOct30EndColor)
DROVEL_COLOR(errorBannerColor) DROVEL_COLOR(successBannerColor) DROVEL_COLOR(messageBannerColor)
DROVEL_COLOR(unassignedStatusColor) DROVEL_COLOR(assignedStatusColor) DROVEL_COLOR(startedStatusColor)
DROVEL_COLOR(arrivedStatusColor) DROVEL_COLOR(successfulStatusColor) DROVEL_COLOR(failedStatusColor)
DROVEL_COLOR(cancelledStatusColor) DROVEL_COLOR(acceptedStatusColor) DROVEL_COLOR(declinedStatusColor)
DROVEL_COLOR(pendingStateColor) DROVEL_COLOR(neutralStateColor) DROVEL_COLOR(transparentColor)
DROVEL_COLOR(primaryTextColor) DROVEL_COLOR(userDetailTextColor) DROVEL_COLOR(secondaryTextColor)
DROVEL_COLOR(mutedTextColor) DROVEL_COLOR(lineColor) DROVEL_COLOR(panelBackgroundColor)
DROVEL_COLOR(whiteAccentColor) DROVEL_COLOR(darkTitleColor) DROVEL_COLOR(buttonTitleColor)
DROVEL_COLOR(declineTitleColor) DROVEL_COLOR(acceptButtonColor) DROVEL_COLOR(audioCellColor)
DROVEL_COLOR(sliderTrackColor) DROVEL_COLOR(disabledTextColor) DROVEL_COLOR(whiteTintColor)
DROVEL_COLOR(faintBackgroundColor) DROVEL_COLOR(unreadBadgeColor) DROVEL_COLOR(headerBackgroundColor)
DROVEL_COLOR(requiredMarkColor) DROVEL_COLOR(calendarLineColor) DROVEL_COLOR(signaturePadColor)
DROVEL_COLOR(menuBackgroundColor) DROVEL_COLOR(separatorColor) DROVEL_COLOR(faintSeparatorColor)
DROVEL_COLOR(vehicleSelectedColor) DROVEL_COLOR(fieldErrorColor) DROVEL_COLOR(fieldActiveLineColor)
DROVEL_COLOR(filterHeaderColor) DROVEL_COLOR(filterClearTitleColor) DROVEL_COLOR(inputBorderColor)
DROVEL_COLOR(routeLineColor) DROVEL_COLOR(placeholderColor) DROVEL_COLOR(rowHighlightColor)
DROVEL_COLOR(continueButtonColor) DROVEL_COLOR(logoutButtonColor) DROVEL_COLOR(ratingStarColor)
DROVEL_COLOR(availabilityHeaderColor) DROVEL_COLOR(busySlotColor) DROVEL_COLOR(availableSlotColor)
DROVEL_COLOR(unavailableSlotColor) DROVEL_COLOR(availabilityType3Color) DROVEL_COLOR(availabilityType4Color)
DROVEL_COLOR(topWarningColor) DROVEL_COLOR(checkboxBorderColor) DROVEL_COLOR(recordingDimColor)
DROVEL_COLOR(recordingBackgroundColor) DROVEL_COLOR(themeColor) DROVEL_COLOR(inactiveTintColor)
#undef DROVEL_COLOR
} // namespace colors

} // namespace drovel
