/*
 * Turns raw integers and texts into the enums the code switches on, and supplies the lengths,
 * device values and colours that screens draw with. The converters share one contract: a value
 * that matches no case gives an empty optional, not a cast to an undefined one. The scaled lengths
 * and device values go through one mutex-guarded holder that keeps the first value read, so a
 * later change of screen is not seen until resetForTests() empties it. The safe-area and
 * navigation-bar heights are worked out at each call instead. Colours are function-local statics
 * that the reset does not touch.
 */
#include "state/Constants.h"
#include "state/SectionKinds.h"

#include "kit/core/Device.h"
#include "kit/core/Shared.h"
#include "kit/ui/ViewController.h"

#include <QHash>

#include <array>
#include <mutex>

namespace drovel {

// Looks the type up by its exact, case-sensitive name in a table built once from
// CustomFields::dataTypes(). If two entries there shared a name, the later one would win, because
// insert() replaces.
std::optional<DETAIL_SECTION> sectionKindOfDataType(const QString &dataType)
{
    static const QHash<QString, DETAIL_SECTION> kinds = [] {
        QHash<QString, DETAIL_SECTION> byType;
        for (const CustomFields::DataType &type : CustomFields::dataTypes())
            byType.insert(type.name, type.section);
        return byType;
    }();
    const auto kind = kinds.constFind(dataType);
    return kind == kinds.cend() ? std::nullopt : std::optional<DETAIL_SECTION>(*kind);
}

// Compacts the list in place and returns a second list parallel to it: afterwards result[i] is the
// section of fields[i], in the original order. With A, null, B, where A and B have known types, B
// moves from index 2 to 1, the tail is erased and two kinds come back.
QList<DETAIL_SECTION> keepFieldsWithSections(QList<CustomFieldsPtr> &fields)
{
    QList<DETAIL_SECTION> kinds;
    kinds.reserve(fields.size());
    auto kept = fields.begin();
    const auto end = fields.end();
    for (auto it = kept; it != end; ++it) {
        // The pointer is tested before it is followed, so a null entry is dropped just like a
        // field of unknown type.
        const auto kind = *it ? sectionKindOfDataType((*it)->dataType) : std::nullopt;
        if (!kind)
            continue;
        kinds << *kind;
        // Until something has been dropped both iterators stand on the same element, and moving it
        // onto itself is avoided.
        if (kept != it)
            *kept = std::move(*it);
        ++kept;
    }
    // What lies from kept onwards is moved-from or dropped, so it has to go for the two lists to
    // have equal length.
    fields.erase(kept, end);
    return kinds;
}

// The range test is enough because the cases run from 0 to 2 without a gap; 3 or -1 gives no case.
// A case added to the enum needs the upper bound raised here too.
std::optional<SortingType> sortingTypeFromRaw(int raw)
{
    if (raw >= 0 && raw <= 2)
        return SortingType(raw);
    return std::nullopt;
}

std::optional<TransactionType> transactionTypeFromRaw(int raw)
{
    if (raw >= 0 && raw <= 2)
        return TransactionType(raw);
    return std::nullopt;
}

std::optional<WalletType> walletTypeFromRaw(int raw)
{
    if (raw >= 0 && raw <= 4)
        return WalletType(raw);
    return std::nullopt;
}

// The enum lists its cases out of numeric order, but together they fill 1 to 7 with no gap, so a
// range test suffices. 0 and 8 give no case.
std::optional<DRIVER_STATE> driverStateFromRaw(int raw)
{
    if (raw >= 1 && raw <= 7)
        return DRIVER_STATE(raw);
    return std::nullopt;
}

namespace {
// Indexed by the enum's numeric value, so the order must match ADDED_DETAILS_TYPE exactly. A case
// inserted in one place only would shift the texts after it.
constexpr std::array<const char *, 12> kAddedDetailsRaw = {
    "text_added", "text_updated", "signature_image_added", "image_added", "barcode_added", "barcode_updated",
    "text_deleted", "barcode_deleted", "custom_image_added", "custom_image_deleted", "custom_audio_added",
    "custom_signature_image_added"};
}

QString rawValue(ADDED_DETAILS_TYPE type)
{
    return QString::fromLatin1(kAddedDetailsRaw[size_t(type)]);
}

// The inverse of rawValue(): the position of the matching text is the enum value, so "image_added"
// at index 3 gives image_added. The match is exact, and an unknown text gives no case.
std::optional<ADDED_DETAILS_TYPE> addedDetailsTypeFromRaw(const QString &raw)
{
    for (size_t i = 0; i < kAddedDetailsRaw.size(); ++i)
        if (raw == QLatin1String(kAddedDetailsRaw[i]))
            return ADDED_DETAILS_TYPE(i);
    return std::nullopt;
}

namespace constants {
namespace {
// Values fixed at their first read. A mutex stands in for the once-only guard so tests can reset.
struct Fixed {
    std::mutex mutex;
    std::optional<QRectF> bounds;
    std::optional<double> width;
    std::optional<QString> systemVersion;
    std::optional<QString> name;
    std::array<std::optional<double>, 16> scaled;
};
// Made at the first call and never deleted, so it can still be used while other statics are being
// destroyed.
Fixed &fixed()
{
    static Fixed *f = [] {
        auto *n = new Fixed;
        // The callback reaches fixed() again through resetForTests(), so it must not run before
        // this initialiser has finished.
        kit::Shared::registerReset([] { resetForTests(); });
        return n;
    }();
    return *f;
}

// Each slot keeps the scaled form of one design length; the length passed in counts only while the
// slot is empty.
double scaledOnce(size_t slot, double design)
{
    auto &f = fixed();
    {
        // This scope ends before the value is computed because scaledToScreenWidth() calls
        // screenBounds(), which takes the same non-recursive mutex. Holding it across that call
        // would deadlock.
        std::lock_guard lock(f.mutex);
        if (f.scaled[slot])
            return *f.scaled[slot];
    }
    const double value = scaledToScreenWidth(design);
    std::lock_guard lock(f.mutex);
    // Another thread may have filled the slot between the two locks; its value is kept, so callers
    // agree on one result.
    if (!f.scaled[slot])
        f.scaled[slot] = value;
    return *f.scaled[slot];
}
} // namespace

QRectF screenBounds()
{
    auto &f = fixed();
    std::lock_guard lock(f.mutex);
    if (!f.bounds)
        f.bounds = QRectF(QPointF(0, 0), QSizeF(kit::Device::screenSize()));
    return *f.bounds;
}

double screenWidth()
{
    auto &f = fixed();
    std::lock_guard lock(f.mutex);
    // Kept apart from bounds, so it is fixed by its own first read and not by that of
    // screenBounds().
    if (!f.width)
        f.width = kit::Device::screenSize().width();
    return *f.width;
}

// Scales a length drawn for a screen 768 wide on a pad, or 375 wide otherwise. On a phone 414
// wide, 10 becomes 10 / 375 * 414 = 11.04. The result is not stored here, but the bounds it rests
// on are fixed.
double scaledToScreenWidth(double length)
{
    const double design = kit::Device::isPad() ? 768.0 : 375.0;
    return length / design * screenBounds().width();
}

// The first argument is the slot in Fixed::scaled and must be unique among these functions and
// below 16. Two functions sharing a slot would both return whichever length was read first.
double scaledSize10() { return scaledOnce(0, 10); }
double scaledSize12() { return scaledOnce(1, 12); }
double scaledSize14() { return scaledOnce(2, 14); }
double scaledSize16() { return scaledOnce(3, 16); }
double scaledSize17() { return scaledOnce(4, 17); }
double scaledSize18() { return scaledOnce(5, 18); }
double scaledSize20() { return scaledOnce(6, 20); }
double scaledSize24() { return scaledOnce(7, 24); }
double scaledSize32() { return scaledOnce(8, 32); }
double scaledSize36() { return scaledOnce(9, 36); }
double scaledSize45() { return scaledOnce(10, 45); }
// Has the same design length as scaledSize10() but its own slot, so either one can be changed
// alone.
double incentiveTextSize() { return scaledOnce(11, 10); }
double pushBannerHeight() { return scaledOnce(12, 75); }

// Takes the same share of the width on pads and phones, unlike scaledToScreenWidth(): a width of
// 375 gives 40 and 768 gives 81.92.
double topWarningHeight()
{
    return screenBounds().width() * 0.10666666666666667;
}

// Asks the key window at each call, so the result follows the window in use; without one it is 0.
// An inset of 44 gives 24, 20 gives 0, and 0 stays 0.
double safeAreaTopInset()
{
    const kit::Window *window = kit::Window::keyWindow();
    if (!window)
        return 0;
    const double t = window->safeAreaInsets().top();
    return t > 0 ? t - 20 : t;
}

// Follows the inset at each call: 70 with no inset, 94 when the window's top inset is 44.
double navigationBarHeight()
{
    return safeAreaTopInset() + 70;
}

QString deviceSystemVersion()
{
    auto &f = fixed();
    std::lock_guard lock(f.mutex);
    if (!f.systemVersion)
        f.systemVersion = kit::Device::systemVersion();
    return *f.systemVersion;
}

QString deviceName()
{
    auto &f = fixed();
    std::lock_guard lock(f.mutex);
    if (!f.name)
        f.name = kit::Device::name();
    return *f.name;
}

// The scaled lengths have to be dropped together with the bounds they were computed from, or old
// sizes would outlive a change of screen.
void resetForTests()
{
    auto &f = fixed();
    std::lock_guard lock(f.mutex);
    f.bounds.reset();
    f.width.reset();
    f.systemVersion.reset();
    f.name.reset();
    f.scaled.fill(std::nullopt);
}
} // namespace constants

namespace colors {
namespace {
// Channels are given as 0 to 255 and alpha as 0 to 1; a channel of 51 becomes 0.2.
QColor rgb(int r, int g, int b, double a = 1.0)
{
    return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0), float(a));
}
} // namespace

// Each colour is made at its first read (a function-local static is initialised exactly once).
#define DROVEL_COLOR(name, ...)                                                                                  \
    const QColor &name()                                                                                         \
    {                                                                                                            \
        static const QColor c = __VA_ARGS__;                                                                     \
        return c;                                                                                                \
    }
// These lines define what the list in Constants.h declares. A name added only there compiles, but
// fails to link once it is used.
DROVEL_COLOR(loaderBackdropColor, rgb(0, 0, 0, 0.5))
DROVEL_COLOR(overlayBackdropColor, rgb(0, 0, 0, 0.8))
DROVEL_COLOR(completedRowColor, rgb(99, 174, 12))
DROVEL_COLOR(alertRedColor, rgb(214, 78, 71))
DROVEL_COLOR(tableButtonColor, rgb(240, 240, 240))
DROVEL_COLOR(splashOct31StartColor, rgb(27, 12, 38))
DROVEL_COLOR(splashOct31EndColor, rgb(21, 5, 32))
DROVEL_COLOR(splashOct30StartColor, rgb(224, 64, 94))
DROVEL_COLOR(splashOct30EndColor, rgb(193, 37, 70))
DROVEL_COLOR(errorBannerColor, rgb(226, 87, 76))
DROVEL_COLOR(successBannerColor, rgb(102, 208, 42))
DROVEL_COLOR(messageBannerColor, rgb(0, 0, 0, 0.9))
DROVEL_COLOR(unassignedStatusColor, rgb(252, 131, 68))
DROVEL_COLOR(assignedStatusColor, rgb(252, 131, 68))
DROVEL_COLOR(startedStatusColor, rgb(33, 150, 243))
DROVEL_COLOR(arrivedStatusColor, rgb(63, 81, 181))
DROVEL_COLOR(successfulStatusColor, rgb(44, 159, 44))
DROVEL_COLOR(failedStatusColor, rgb(229, 57, 53))
DROVEL_COLOR(cancelledStatusColor, rgb(229, 57, 53))
DROVEL_COLOR(acceptedStatusColor, rgb(186, 104, 200))
DROVEL_COLOR(declinedStatusColor, rgb(153, 153, 153))
DROVEL_COLOR(pendingStateColor, rgb(248, 147, 0))
DROVEL_COLOR(neutralStateColor, rgb(131, 131, 131))
DROVEL_COLOR(transparentColor, rgb(0, 0, 0, 0))
DROVEL_COLOR(primaryTextColor, QColor(Qt::black))
DROVEL_COLOR(userDetailTextColor, QColor(Qt::white))
DROVEL_COLOR(secondaryTextColor, rgb(0, 0, 0, 0.7))
DROVEL_COLOR(mutedTextColor, rgb(0, 0, 0, 0.5))
DROVEL_COLOR(lineColor, rgb(0, 0, 0, 0.3))
DROVEL_COLOR(panelBackgroundColor, QColor(Qt::white))
DROVEL_COLOR(whiteAccentColor, QColor(Qt::white))
DROVEL_COLOR(darkTitleColor, QColor(Qt::black))
DROVEL_COLOR(buttonTitleColor, QColor(Qt::white))
DROVEL_COLOR(declineTitleColor, rgb(229, 19, 19))
DROVEL_COLOR(acceptButtonColor, rgb(15, 189, 52))
DROVEL_COLOR(audioCellColor, rgb(70, 149, 246))
DROVEL_COLOR(sliderTrackColor, rgb(237, 237, 237))
DROVEL_COLOR(disabledTextColor, rgb(170, 170, 170))
DROVEL_COLOR(whiteTintColor, QColor(Qt::white))
DROVEL_COLOR(faintBackgroundColor, rgb(0, 0, 0, 0.05))
DROVEL_COLOR(unreadBadgeColor, rgb(15, 189, 52))
DROVEL_COLOR(headerBackgroundColor, rgb(250, 250, 250))
DROVEL_COLOR(requiredMarkColor, rgb(255, 0, 0))
DROVEL_COLOR(calendarLineColor, rgb(0, 0, 0, 0.3))
DROVEL_COLOR(signaturePadColor, rgb(35, 35, 35))
DROVEL_COLOR(menuBackgroundColor, rgb(0, 0, 0))
DROVEL_COLOR(separatorColor, rgb(0, 0, 0, 0.15))
DROVEL_COLOR(faintSeparatorColor, rgb(0, 0, 0, 0.1))
DROVEL_COLOR(vehicleSelectedColor, rgb(108, 185, 85))
DROVEL_COLOR(fieldErrorColor, rgb(255, 0, 0))
DROVEL_COLOR(fieldActiveLineColor, rgb(5, 179, 70))
DROVEL_COLOR(filterHeaderColor, rgb(247, 247, 247))
DROVEL_COLOR(filterClearTitleColor, rgb(236, 3, 3))
DROVEL_COLOR(inputBorderColor, rgb(36, 36, 36, 0.1))
DROVEL_COLOR(routeLineColor, rgb(70, 149, 246))
DROVEL_COLOR(placeholderColor, rgb(153, 153, 153))
DROVEL_COLOR(rowHighlightColor, rgb(70, 149, 255, 0.10496))
DROVEL_COLOR(continueButtonColor, rgb(108, 198, 77))
DROVEL_COLOR(logoutButtonColor, rgb(209, 50, 53))
DROVEL_COLOR(ratingStarColor, rgb(248, 231, 28))
DROVEL_COLOR(availabilityHeaderColor, rgb(0, 0, 0, 0.9))
DROVEL_COLOR(busySlotColor, rgb(212, 98, 138))
DROVEL_COLOR(availableSlotColor, rgb(124, 209, 99))
DROVEL_COLOR(unavailableSlotColor, rgb(83, 83, 83))
DROVEL_COLOR(availabilityType3Color, rgb(122, 177, 82))
DROVEL_COLOR(availabilityType4Color, rgb(197, 197, 197))
DROVEL_COLOR(topWarningColor, rgb(212, 52, 52))
DROVEL_COLOR(checkboxBorderColor, rgb(255, 0, 0))
DROVEL_COLOR(recordingDimColor, rgb(255, 255, 255, 0.5))
DROVEL_COLOR(recordingBackgroundColor, rgb(255, 255, 255, 0.1))
DROVEL_COLOR(themeColor, rgb(70, 149, 246))
DROVEL_COLOR(inactiveTintColor, rgb(169, 169, 169))
#undef DROVEL_COLOR
} // namespace colors

} // namespace drovel
