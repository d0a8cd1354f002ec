#pragma once
#include "widgets/KeyboardToolbar.h"

#include "kit/ui/ViewController.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace drovel {

// Points the framework at another platform server: scheme, host, port and an optional device type,
// with the resulting base address shown while it is typed. Only a safe address is taken: https, or
// http on a loopback host (tests and the demo); a port of digits in 1-65535.
class CustomServerController : public kit::ViewController, public KeyboardDelegate {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Main");
    static inline const QString identifier = QStringLiteral("CustomServerController");

    explicit CustomServerController(QObject *parent = nullptr);

    QPointer<QLineEdit> protocolTextField;
    QPointer<QLineEdit> urlTextField;
    QPointer<QLineEdit> portTextField;
    QPointer<QLineEdit> deviceTypeTextField;
    QPointer<QPushButton> backButtonOutlet;
    QPointer<QPushButton> submitOutlet;
    QPointer<QLabel> protocolLabel;
    QPointer<QLabel> portLabel;
    QPointer<QLabel> deviceTypeLabel;
    QPointer<QLabel> urlLabel;
    QPointer<QLabel> completeUrl;
    QPointer<QCheckBox> checkBoxBtn;
    QPointer<KeyboardToolbar> keyboardToolbar;

    // The banner text that refuses these entries, or empty when they make a usable address.
    static QString validationMessage(const QString &scheme, const QString &host, const QString &port,
                                     const QString &deviceType);

    // Actions.
    void submitAction();
    void backAction();
    void checkAction();
    void backgroundTouch();

    // Keyboard toolbar.
    void doneTapped() override;
    void moveToNextField(QWidget *current) override;
    void moveToPreviousField(QWidget *current) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCompleteUrl();
    QList<QLineEdit *> fieldOrder() const;
};

} // namespace drovel
