#pragma once
#include <QString>
#include <cstddef>
#include <span>

// The user-visible texts. Each is read through its function (drovel::okText()); the first access,
// from any thread, looks its English text up in the strings table of the agent's language and keeps
// the answer for the rest of the process. The platform's text table (AllStrings) replaces them at
// start-up through assignText.
namespace drovel {

enum class TextKind {
    Plain,
    Ellipsis,      // "..." follows the looked-up text
    InvalidPrefix, // "Invalid" precedes the looked-up text
};

enum class TextId {
#define DROVEL_TEXT(name, key, english, kind) name,
#include "util/TextCatalogue.inc"
#undef DROVEL_TEXT
};

struct TextEntry {
    TextId id;
    const char *name;
    const char *serverKey; // empty: the platform's text table never sets it
    const char *english;   // UTF-8; the strings tables' key
    TextKind kind;
};

// Every text, in catalogue order (entry i has TextId i).
std::span<const TextEntry> textCatalogue();

// The English text looked up in the strings table of the current language; the English text itself
// when there is no bundle, no table for the language, or no entry for the text.
QString localized(const QString &english);

// The current value of a text (initialising it on first access).
QString text(TextId id);
// Replaces a text for the rest of the process; a text never read is initialised first.
void assignText(TextId id, const QString &value);

#define DROVEL_TEXT(name, key, english, kind) QString name();
#include "util/TextCatalogue.inc"
#undef DROVEL_TEXT

// Names some screens use for texts of the catalogue.
inline QString addBarcodeText() { return addBarcodeIOSText(); }
inline QString addImageText() { return addImagesText(); }
inline QString backgroundRefreshLimitedText() { return limitedFunctionsText(); }
inline QString backgroundRefreshRequiredText() { return backgroundRefreshDisableText(); }
inline QString barcodeVerificationText() { return barcodeVerificationCapText(); }
inline QString beforeStartThisOneText() { return beforeStartingThisOneText(); }
inline QString callingUnavailableText() { return callingNotAvailableText(); }
inline QString cancelActionText() { return cancelText(); }
inline QString cancelledText() { return canceledText(); }
inline QString completePreviousTaskText() { return completePreviousText(); }
inline QString continueOfflineText() { return continueWithOfflineText(); }
inline QString createATaskText() { return createTaskText(); }
inline QString deleteText() { return deleteIOSText(); }
inline QString enterValidText() { return enterAValidText(); }
inline QString errorTitleText() { return errorText(); }
inline QString fileSizeLimitText() { return fileSize5MBText(); }
inline QString hourlyEarningsText() { return hourlyEarningsCapText(); }
inline QString imagesText() { return imagesCapText(); }
inline QString invoiceText() { return invoiceCapText(); }
inline QString locationAlwaysText() { return locationPathText(); }
inline QString locationServicesDisabledText() { return locationDisabledText(); }
inline QString locationServicesOffText() { return allLocationDisabledText(); }
inline QString locationUnavailableText() { return locationNotAvailableText(); }
inline QString noDataFoundText() { return noDataFoundRunText(); }
inline QString notAvailableText() { return nAText(); }
inline QString notesText() { return notesCapText(); }
inline QString okButtonText() { return okText(); }
inline QString onlyOnceText() { return withinNext7DaysText(); }
inline QString paytmDetailsTitleText() { return paytmDetailsText(); }
inline QString pleaseEnterNameText() { return enterNameText(); }
inline QString requestUnprocessedText() { return somethingWrongText(); }
inline QString requiredText() { return requiredCapText(); }
inline QString resetToAvailableText() { return resetToAvailbleText(); }
inline QString sessionExpiredReloginText() { return sessionExpiredText(); }
inline QString signatureText() { return signatureCapText(); }
inline QString syncInterruptedText() { return syncFailedMessageText(); }
inline QString unableToConnectText() { return serverUnreachableText(); }
inline QString unableToProcessText() { return somethingWrongTryAgainText(); }
inline QString upiDetailsTitleText() { return upiDetailsText(); }
inline QString uploadInProgressText() { return uploadingInProgressText(); }

} // namespace drovel
