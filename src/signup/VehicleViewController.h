/*
 * Declares the vehicle sheet and the icon cell its row is made of. The controller is data source
 * and delegate of its own collection view, so the row asks it for cells and reports taps back to
 * it, and both end in selectPosition or deselectPosition. The widgets are held through guarded
 * pointers that turn null when Qt deletes them, while plain members keep the choice, the keyboard
 * state and the texts last loaded or submitted.
 */
#pragma once
#include "net/NoInternetConnectionView.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ViewController.h"

#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace kit {
// A forward declaration is enough here, as panExit takes the recognizer by reference.
class GestureRecognizer;
}

namespace drovel {

// One icon of the vehicle row.
class VehicleCollectionViewCell : public QWidget {
    Q_OBJECT
public:
    explicit VehicleCollectionViewCell(QWidget *parent = nullptr);
    QPointer<QPushButton> cellButton;
    // Computed from the screen width in the constructor.
    double buttonCornerRadius = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The bottom sheet where the agent picks a means of transport and its model, plate and colour, and
// saves them to the profile. Its opener (the settings screen) sets the QObject property "delegate"
// and has its vehicleSaved() invoked after a save, to redraw its vehicle row.
class VehicleViewController : public kit::ViewController,
                              public kit::CollectionViewDataSource,
                              public kit::CollectionViewDelegate,
                              public NoInternetConnectionDelegate {
    Q_OBJECT
    Q_PROPERTY(QObject *delegate READ delegateObject WRITE setDelegateObject)
public:
    static inline const QString identifier = QStringLiteral("VehicleViewController");
    explicit VehicleViewController(QObject *parent = nullptr);
    ~VehicleViewController() override;

    double labelTop = 13;
    QPointer<kit::CollectionView> collectionView;
    // Holds the model when three details are shown and the colour when there is just one.
    QPointer<QLineEdit> firstTextField;
    QPointer<QLineEdit> secondTextField;
    QPointer<QLineEdit> thirdTextField;
    QPointer<QWidget> firstLine;
    QPointer<QWidget> secondLine;
    QPointer<QWidget> thirdLine;
    QPointer<QWidget> mainView;
    QPointer<QLabel> vehicleTitle;
    QPointer<QPushButton> doneSelection;
    QPointer<kit::ActivityIndicatorView> doneButtonActivityIndicator;
    // The starting value is replaced by one scaled to the screen when the view loads.
    double doneButtonHeight = 50;
    double mainViewLeading = 5;
    double mainViewTrailing = 5;
    // Names and icons are matched by position, and that position is also the value of
    // selectedIndex. The number of names decides how many cells the row has.
    QStringList vehicleListArray;
    QList<QImage> vehicleIconArray;
    double viewCornerRadius = 15;
    // Has no starting value here, so the constructor has to set it.
    double cellSpacingFromCollectionView;
    bool keyBoardOn = false;
    // Position in the row, or -1 for none. The 4 is replaced from the agent record before the row
    // is first loaded.
    int selectedIndex = 4;
    QPointer<NoInternetConnectionView> internetToast;
    // These three texts come from the record at load and are overwritten by the entered values on
    // submit, before the platform has answered.
    QString model;
    QString color;
    QString lisencePlate;
    // Not owned; it turns null if the opener is destroyed first, and then nobody is told of the
    // save.
    QPointer<QObject> delegate;

    static int indexForTransportType(const QString &transportType);

    virtual void adjustForDevice();
    virtual void adjustButtonsForDevice();
    virtual void setUpTextFields();
    virtual void setUpCollectionView();
    virtual void dismissView();
    virtual void hideVehicleDetailFields();
    virtual void showColourField();
    virtual void showVehicleDetailFields();
    virtual void doneSelectionAction();
    virtual void panExit(kit::GestureRecognizer &pan);
    virtual void keyboardWillShow(double height);
    virtual void keyboardWillHide();
    bool textFieldShouldReturn(QLineEdit *field);
    void textFieldDidEndEditing(QLineEdit *field);

    int numberOfItems(kit::CollectionView &, int) override;
    QWidget *cellForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    QSize sizeForItem(kit::CollectionView &, const kit::IndexPath &) override;
    void didSelectItem(kit::CollectionView &, const kit::IndexPath &path) override;
    void didDeselectItem(kit::CollectionView &, const kit::IndexPath &path) override;
    // Also called directly when the sheet appears, so it must not rely on a tap having happened.
    void selectPosition(int position);
    void deselectPosition(int position);

    void removeInternetToast() override;
    void handleSaveReply(bool success, const QJsonObject &reply);
    // The vehicle the platform took, into the agent's record, whatever becomes of the sheet.
    static void keepVehicle(int transportType, const QString &model, const QString &plate, const QString &color);

    QObject *delegateObject() const { return delegate; }
    void setDelegateObject(QObject *object) { delegate = object; }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markCell(int position, bool selected);
    // The order is part of the contract: layoutContent pairs each field with the line of the same
    // number.
    QList<QLineEdit *> fields() const { return {firstTextField, secondTextField, thirdTextField}; }
    // Counts only while keyBoardOn is true; the last height stays here after the keyboard has
    // gone.
    double m_keyboardHeight = 0;
    // Set when the closing slide starts and not reset, so one controller closes once.
    bool m_closing = false;
};

} // namespace drovel
