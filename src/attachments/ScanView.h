#pragma once
#include "state/ScannerView.h"
#include "util/WeakDelegate.h"

#include "kit/ui/IndexPath.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

namespace kit {
class BarcodeScanner;
class Timer;
struct Notification;
} // namespace kit

namespace drovel {

class FieldTextView;

// The full-screen barcode and QR-code reader an owner lays over its screen: the camera picture under
// an overlay and a sweeping line, the first code read reported with the owner's table position, a
// beep and a vibration, and the view closing itself a second later. Owners that allow it add a bar
// for typing a code. Loaded from the nib "ScanView"; a host application may use it too.
class ScanView : public QWidget, public ScannerView {
    Q_OBJECT
public:
    static constexpr double ratio = 0.208;
    static constexpr double heightOfTextView = 50;
    static constexpr double sweepDuration = 1.5;
    static constexpr double closeDelay = 1.0;

    explicit ScanView(QWidget *parent = nullptr);
    ~ScanView() override;

    WeakDelegate<ScannerDelegate> delegate;
    std::unique_ptr<kit::BarcodeScanner> session;
    double ratioHeight = 0;
    QLabel *scanningLine = nullptr;
    FieldTextView *manualTextView = nullptr;
    QLabel *placeHolderLabel = nullptr;
    QPushButton *doneButton = nullptr;
    QPushButton *closeButton = nullptr;
    // Top of the manual-entry bar.
    double ypos = 0;
    kit::IndexPath indexPath;

    void setDelegate(ScannerDelegate *owner) override { delegate = owner; }
    void setIndexPath(const kit::IndexPath &path) override { indexPath = path; }
    void setScanView() override;
    void setManualScanField() override;

    // What the camera read; the first code with a text is taken.
    void codesRead(const QStringList &texts);
    void doneAction();
    void dismissScanView();
    void dismissKeyboard();
    void keyboardWillShow(const kit::Notification &notification);
    void keyboardWillHide(const kit::Notification &notification);
    // The line's offset from its top, for a look at the sweep.
    double scanningLineOffset() const;
    bool isDismissed() const { return m_dismissed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void startSweep();
    void stopSweep();
    void placeManualBar(double top);

    QImage m_frame;
    QImage m_overlay;
    int m_sweep = 0;
    double m_lineTop = 0;
    bool m_keyboardUp = false;
    bool m_dismissed = false;
    std::shared_ptr<kit::Timer> m_closeTimer;
};

} // namespace drovel
