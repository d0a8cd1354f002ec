#pragma once
#include <QWidget>

class QLabel;

namespace drovel {

// The row of one expected barcode of a barcode-verification field: a scanner icon, the barcode's
// name and whether it was verified, as a word and a coloured icon. Its owner fills it.
class BarcodeList : public QWidget {
    Q_OBJECT
public:
    explicit BarcodeList(QWidget *parent = nullptr);

    QLabel *barcodeImage = nullptr;
    QLabel *barcodeName = nullptr;
    QLabel *barcodeStatus = nullptr;
    QLabel *statusIcon = nullptr;
    QLabel *bottomLine = nullptr;
    bool status = false;
    // The icon shown, and its tint.
    QString statusIconName;
    QColor statusIconTint;

    // "Verified" with a green tick, or "Unverified" with a red cross.
    void setUpCell();
};

} // namespace drovel
