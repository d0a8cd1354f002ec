#pragma once
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace drovel {

// The payout form's country and currency side by side: the country half carries a lock, the currency
// half a small arrow; the screen puts a tap on each half.
class CountryCurrencyCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("CountryCurrencyCell");
    explicit CountryCurrencyCell(QWidget *parent = nullptr);

    QPointer<QWidget> countryOuterView;
    QPointer<QWidget> currencyOuterView;
    QPointer<QLabel> countryText;
    QPointer<QPushButton> countryDropdownImage;
    QPointer<QLabel> countryPlaceholder;
    QPointer<QLabel> countryBottomLine;
    QPointer<QLabel> currencyText;
    QPointer<QPushButton> currencyDropdownImage;
    QPointer<QLabel> currencyPlaceholder;
    QPointer<QLabel> currencyBottomLine;

    void setUpViews();
};

} // namespace drovel
