#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace kit {

// Lets the agent choose one file of the given extensions (the desktop's file dialog). The answer
// comes on the main thread after the call returns: the chosen file's path, or nothing when the
// agent cancelled; never for a context that has gone.
class DocumentPicker {
public:
    using Answer = std::function<void(const std::optional<QString> &path)>;
    // What stands in for the dialog (tests, the demo): given the extensions, the chosen path or none.
    using Provider = std::function<std::optional<QString>(const QStringList &extensions)>;

    static void pick(QWidget *parent, const QStringList &extensions, Answer answer, QObject *context);
    static void setProvider(Provider provider);
    // The dialog's filter for the extensions ("Documents (*.pdf *.txt)").
    static QString filterFor(const QStringList &extensions);
};

} // namespace kit
