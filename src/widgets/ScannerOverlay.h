#pragma once
#include "state/ScannerView.h"

#include "kit/ui/Nib.h"

#include <QPointer>
#include <QWidget>

namespace drovel {

// The barcode scanner's view from its nib, laid over the whole of `view` and shown on top, telling
// `delegate`, and kept in `open`; its camera is not started yet. Null while `open` still holds one
// (a screen shows one scanner at a time) or when the nib is missing.
template <typename Scanner, typename Held>
Scanner *layScannerOver(QWidget *view, ScannerDelegate *delegate, QPointer<Held> &open)
{
    if (open)
        return nullptr;
    auto *scanner = kit::Nib::exists(ScannerView::nibName) ? kit::Nib::loadFirst<Scanner>(ScannerView::nibName) : nullptr;
    if (!scanner)
        return nullptr;
    open = scanner;
    scanner->setParent(view);
    scanner->setGeometry(view->rect());
    scanner->setDelegate(delegate);
    scanner->show();
    scanner->raise();
    return scanner;
}

} // namespace drovel
