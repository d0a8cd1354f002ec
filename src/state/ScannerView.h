#pragma once
#include "kit/ui/IndexPath.h"

#include <QString>

namespace drovel {

// Who hears from an open barcode scanner view. Main thread.
class ScannerDelegate {
public:
    virtual ~ScannerDelegate() = default;
    // A code read by the camera (as read) or typed in (trimmed), with the table position the owner
    // set on the scanner (empty when none).
    virtual void barcodeScanned(const QString &code, const kit::IndexPath &indexPath) = 0;
    // The scanner has stopped and left its superview; once per scanner.
    virtual void scannerDismissed() = 0;
};

// The barcode scanner view laid over a screen, loaded from the nib "ScanView". The view lives in a
// screen folder that builds on this one; screens below or beside it reach it through this.
class ScannerView {
public:
    static inline const QString nibName = QStringLiteral("ScanView");

    virtual ~ScannerView() = default;
    virtual void setDelegate(ScannerDelegate *delegate) = 0;
    // The table position the scan is for, handed back with every code.
    virtual void setIndexPath(const kit::IndexPath &indexPath) = 0;
    // Starts the camera inside the view, with its overlay, close button and scanning line.
    virtual void setScanView() = 0;
    // Adds the bar where a code can be typed instead.
    virtual void setManualScanField() = 0;
};

} // namespace drovel
