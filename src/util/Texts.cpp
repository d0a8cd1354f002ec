/*
 * Keeps the current value of each catalogue text in one process-wide store, filled slot by slot on
 * first access. Reads and assignments both go through ensured(), which fills a missing slot under
 * initMutex, and then touch the value under valueMutex. Where both mutexes are needed, initMutex
 * is taken first; the reverse order in one place could deadlock. The catalogue is included twice
 * here, once for the table and once for the accessor functions.
 */
#include "util/Texts.h"

#include "kit/core/Bundle.h"
#include "kit/core/Shared.h"
#include "util/Localization.h"

#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace drovel {
namespace {

constexpr TextEntry kEntries[] = {
#define DROVEL_TEXT(name, key, english, kind) {TextId::name, #name, key, english, TextKind::kind},
#include "util/TextCatalogue.inc"
#undef DROVEL_TEXT
};
constexpr std::size_t kCount = std::size(kEntries);

struct Slot {
    std::atomic<bool> ready{false};
    QString value;
};

struct Store {
    std::array<Slot, kCount> slots;
    std::mutex initMutex;          // one first lookup at a time; late comers wait for it
    std::shared_mutex valueMutex;  // screens read from any thread while the text table assigns
};

void clear(Store &store)
{
    // Taking initMutex first keeps a first lookup from filling a slot halfway through the reset.
    std::lock_guard init(store.initMutex);
    std::unique_lock values(store.valueMutex);
    for (Slot &slot : store.slots) {
        slot.ready.store(false, std::memory_order_release);
        slot.value.clear();
    }
}

Store &store()
{
    static Store s;
    // The initialiser of this static registers the reset once, however often store() is called.
    static const bool registered = [] {
        kit::Shared::registerReset([] { clear(s); });
        return true;
    }();
    (void)registered;
    return s;
}

QString initialValue(const TextEntry &entry)
{
    const QString looked = localized(QString::fromUtf8(entry.english));
    switch (entry.kind) {
    case TextKind::Ellipsis:
        return looked + QStringLiteral("...");
    case TextKind::InvalidPrefix:
        return QStringLiteral("Invalid") + looked;
    case TextKind::Plain:
        break;
    }
    return looked;
}

Slot &ensured(TextId id)
{
    Store &s = store();
    const auto index = std::size_t(id);
    Slot &slot = s.slots[index];
    if (slot.ready.load(std::memory_order_acquire))
        return slot;
    std::lock_guard init(s.initMutex);
    // Checked again under the lock: a thread that waited here may find the slot already filled,
    // and a second fill could overwrite a value assigned meanwhile.
    if (!slot.ready.load(std::memory_order_acquire)) {
        // Looked up before valueMutex is taken, so readers of other texts do not wait for the
        // bundle.
        const QString value = initialValue(kEntries[index]);
        std::unique_lock values(s.valueMutex);
        slot.value = value;
        slot.ready.store(true, std::memory_order_release);
    }
    return slot;
}

} // namespace

std::span<const TextEntry> textCatalogue()
{
    return {kEntries, kCount};
}

QString localized(const QString &english)
{
    const std::shared_ptr<kit::Bundle> bundle = frameworkBundle();
    if (!bundle)
        return english;
    const QString code = currentLanguageCode();
    if (code.isEmpty())
        return english;
    const auto &table = bundle->stringsTable(code);
    const auto it = table.constFind(english);
    return it == table.cend() ? english : *it;
}

QString text(TextId id)
{
    Slot &slot = ensured(id);
    std::shared_lock values(store().valueMutex);
    return slot.value;
}

void assignText(TextId id, const QString &value)
{
    // Filling the slot first marks it ready; otherwise the next read would put the looked-up text
    // over the assigned one.
    Slot &slot = ensured(id);
    std::unique_lock values(store().valueMutex);
    slot.value = value;
}

#define DROVEL_TEXT(name, key, english, kind) \
    QString name() { return text(TextId::name); }
#include "util/TextCatalogue.inc"
#undef DROVEL_TEXT

} // namespace drovel
