#pragma once
#include "widgets/navigationBar.h"

#include "kit/ui/ViewController.h"

#include <QPointer>
#include <QVariant>

class QPlainTextEdit;

namespace drovel {

// "Location Logs": the stored arrival-check log ("HitsForAutoArrival") as text, scrolled to its
// end, with a "Map" button to the tracking map.
class LocationLogsView : public kit::ViewController, public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Main");
    static inline const QString identifier = QStringLiteral("LocationLogsView");

    explicit LocationLogsView(QObject *parent = nullptr);

    QPointer<QPlainTextEdit> logsTextView;
    QPointer<navigationBar> navigation;

    // Pushes the tracking map.
    void mapAction();
    void backAction() override;

    // A list as the log prints it: its elements between square brackets, separated by commas
    // (texts quoted, dictionaries as [key: value]).
    static QString printedDescription(const QVariant &value);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;
};

} // namespace drovel
