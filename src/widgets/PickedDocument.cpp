#include "widgets/PickedDocument.h"

#include "net/Completion.h"
#include "state/AgentFiles.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/Logging.h"

#include "kit/core/Dispatch.h"
#include "kit/core/LocalFiles.h"

#include <utility>

namespace drovel::PickedDocument {
namespace {

void refuseAsTooLarge() { Singleton::shared().showErrorMessage(lagerFileText(), ERROR_TYPE::error); }

void removeCopy(const QString &path)
{
    if (!path.isEmpty())
        Auxillary::removeFile(path);
}

// A copy made for a screen: removed where it is let go, unless the screen took it.
class UnclaimedCopy {
public:
    explicit UnclaimedCopy(QString path) : m_path(std::move(path)) {}
    ~UnclaimedCopy() { removeCopy(m_path); }
    UnclaimedCopy(const UnclaimedCopy &) = delete;
    UnclaimedCopy &operator=(const UnclaimedCopy &) = delete;

    QString take() { return std::exchange(m_path, QString()); }

private:
    QString m_path;
};

} // namespace

QStringList documentTypes()
{
    return {QStringLiteral("public.plain-text"),
            QStringLiteral("com.adobe.pdf"),
            QStringLiteral("com.microsoft.word.doc"),
            QStringLiteral("com.microsoft.excel.xls"),
            QStringLiteral("com.microsoft.powerpoint.ppt"),
            QStringLiteral("org.openxmlformats.wordprocessingml.document"),
            QStringLiteral("org.openxmlformats.spreadsheetml.sheet"),
            QStringLiteral("public.comma-separated-values-text"),
            QStringLiteral("org.openxmlformats.presentationml.presentation")};
}

bool copy(QObject *screen, const QString &source, const QString &destination,
          std::function<void(const Copied &)> done, std::function<QVariant(const QByteArray &)> onWorker)
{
    const kit::LocalFiles::Outside picked = kit::LocalFiles::inspectOutside(source);
    if (picked.kind == kit::LocalFiles::Outside::Kind::other) {
        qCWarning(lcWidgets) << "The picked document is not a plain file";
        return false;
    }
    // The size is known before anything is read: a huge file is never loaded.
    if (picked.size > largestBytes) {
        refuseAsTooLarge();
        return false;
    }
    // The overlay comes down whatever becomes of the screen; the copy reaches it only while it is there.
    kit::Dispatch::background([context = CompletionContext(screen), source, destination, done = std::move(done),
                               onWorker = std::move(onWorker), overlay = ActivityIndicator::hold()] {
        Copied copied;
        bool tooLarge = false;
        bool unstored = false;
        const std::optional<QByteArray> read = kit::LocalFiles::readOutside(source, largestBytes + 1);
        if (read) {
            // The size said before reading may not hold: a file that grows is read no further than the limit.
            copied.bytes = *read;
            tooLarge = copied.bytes.size() > largestBytes;
            copied.ok = !tooLarge;
        }
        if (copied.ok && !AgentFiles::write(destination, copied.bytes)) {
            copied.ok = false;
            unstored = true;
        }
        if (copied.ok) {
            if (onWorker)
                copied.made = onWorker(copied.bytes);
        } else {
            copied.bytes.clear();
        }
        // Nothing will ever name a copy that no screen takes: it goes, on a worker, also when the
        // answer is dropped because the application is ending.
        const auto unclaimed = std::make_shared<UnclaimedCopy>(copied.ok ? destination : QString());
        answerOnMain(CompletionContext(), [context, unclaimed, done, copied, tooLarge, unstored, overlay] {
            if (context.isGone()) {
                kit::Dispatch::background([path = unclaimed->take()] { removeCopy(path); });
                return;
            }
            unclaimed->take();
            if (tooLarge)
                refuseAsTooLarge();
            else if (unstored)
                Singleton::shared().showErrorMessage(unableToProcessText(), ERROR_TYPE::error);
            done(copied);
        });
    });
    return true;
}

} // namespace drovel::PickedDocument
