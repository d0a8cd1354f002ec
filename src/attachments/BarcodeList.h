#pragma once
#include <QWidget>

class QLabel;

namespace drovel {

// One expected barcode of a barcode-verification field and whether it was verified.
class BarcodeList : public QWidget {
    Q_OBJECT
public:
    explicit BarcodeList(QWidget *parent = nullptr);

    QLabel *barcodeName = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *statusIcon = nullptr;
    bool status = false;
    QString statusIconName;

    // "Verified" with a green tick, or "Unverified" with a red cross.
    void setUpCell();
};

} // namespace drovel
