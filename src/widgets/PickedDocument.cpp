#include "widgets/PickedDocument.h"

#include "net/Completion.h"
#include "state/AgentFiles.h"
#include "state/Singleton.h"
#include "util/AuxillaryImages.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/Logging.h"

#include "kit/core/LocalFiles.h"

#include <QFileInfo>
#include <QThreadPool>

namespace drovel::PickedDocument {
namespace {

void refuseAsTooLarge() { Singleton::shared().showErrorMessage(lagerFileText(), ERROR_TYPE::error); }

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
    const QFileInfo picked(source);
    if (picked.exists() && !picked.isFile()) {
        qCWarning(lcWidgets) << "The picked document is not a plain file";
        return false;
    }
    // The size is known before anything is read: a huge file is never loaded.
    if (picked.exists() && picked.size() > largestBytes) {
        refuseAsTooLarge();
        return false;
    }
    // The overlay comes down whatever becomes of the screen; the copy reaches it only while it is there.
    ActivityIndicator::show();
    QThreadPool::globalInstance()->start([context = CompletionContext(screen), source, destination,
                                          done = std::move(done), onWorker = std::move(onWorker)] {
        Copied copied;
        bool tooLarge = false;
        const std::optional<QByteArray> read = kit::LocalFiles::readPicked(source, largestBytes + 1);
        if (read) {
            // The size said before reading may not hold: a file that grows is read no further than the limit.
            copied.bytes = *read;
            tooLarge = copied.bytes.size() > largestBytes;
            copied.ok = !tooLarge;
        }
        if (copied.ok) {
            AgentFiles::write(destination, copied.bytes);
            if (onWorker)
                copied.made = onWorker(copied.bytes);
        } else {
            copied.bytes.clear();
        }
        answerOnMain(CompletionContext(), [context, destination, done, copied, tooLarge] {
            ActivityIndicator::hide();
            // Nothing will ever name a copy made for a screen that has closed: it goes.
            if (context.isGone()) {
                if (copied.ok)
                    Auxillary::removeFile(destination);
                return;
            }
            if (tooLarge)
                refuseAsTooLarge();
            done(copied);
        });
    });
    return true;
}

} // namespace drovel::PickedDocument
