/*
 * Asks for one file, through a replaceable provider or the desktop's dialog, and delivers the
 * answer by way of the main queue. The choice itself is made before pick returns; only the answer
 * is deferred.
 */
#include "kit/ui/DocumentPicker.h"

#include "kit/core/Dispatch.h"

#include <QFileDialog>

namespace kit {

namespace {
DocumentPicker::Provider &provider()
{
    static DocumentPicker::Provider p;
    return p;
}
} // namespace

void DocumentPicker::setProvider(Provider p) { provider() = std::move(p); }

QString DocumentPicker::filterFor(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &e : extensions)
        patterns << QStringLiteral("*.") + e;
    return QStringLiteral("Documents (%1)").arg(patterns.join(QLatin1Char(' ')));
}

void DocumentPicker::pick(QWidget *parent, const QStringList &extensions, Answer answer, QObject *context)
{
    const QPointer<QObject> guard(context);
    // A QPointer is null both for no context and for a destroyed one. This flag tells them apart,
    // so a call without a context still gets its answer.
    const bool guarded = context != nullptr;
    std::optional<QString> chosen;
    if (provider()) {
        chosen = provider()(extensions);
    } else {
        const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), filterFor(extensions));
        // The dialog returns an empty path on cancel, which leaves chosen without a value.
        if (!path.isEmpty())
            chosen = path;
    }
    Dispatch::main([guard, guarded, chosen, answer = std::move(answer)] {
        if (guarded && !guard)
            return;
        if (answer)
            answer(chosen);
    });
}

} // namespace kit
