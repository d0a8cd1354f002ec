#pragma once
#include "kit/ui/IndexPath.h"

#include <QString>

namespace drovel {

// Who hears from an open barcode scanner view. Main thread.
class ScannerDelegate {
public:
    virtual ~ScannerDelegate() = default;
    // A code read by the camera or typed in; the index path names the field that asked, if any.
    virtual void scannerDidRead(const QString &code, const kit::IndexPath &indexPath) = 0;
    // The scanner has closed itself and left its superview.
    virtual void scannerDidClose() = 0;
};

// The barcode scanner view laid over a screen, loaded from the nib "ScanView". The view lives in a
// screen folder that builds on this one; screens below or beside it reach it through this.
class ScannerView {
public:
    static inline const QString nibName = QStringLiteral("ScanView");

    virtual ~ScannerView() = default;
    virtual void setDelegate(ScannerDelegate *delegate) = 0;
    // Starts the camera's capture session inside the view.
    virtual void setScanView() = 0;
    // Adds the field where a code can be typed instead.
    virtual void setManualScanField() = 0;
};

} // namespace drovel
