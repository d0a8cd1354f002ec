/*
 * Runs a bottom sheet on which the agent picks a vehicle from a row of icons, fills in up to three
 * details and sends them to the platform. The chosen position drives the rest: it decides which
 * fields show, what they mean and whether the submit button appears, each time compared with the
 * shared agent record. Every change of fields or keyboard ends in one layout pass that computes
 * the sheet's height and anchors it at the bottom. An accepted save updates the agent record,
 * tells the delegate and slides the sheet away.
 */
#include "signup/VehicleViewController.h"

#include "widgets/ScaledFont.h"
#include "widgets/FilledButton.h"
#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "signup/SignupSession.h"
#include "util/VehicleTypes.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/DeviceTexts.h"
#include "util/Texts.h"

#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/View.h"

#include <QMouseEvent>

namespace drovel {
namespace {

const QColor blue(70, 149, 246);
const QColor selectedGreen(108, 185, 85);
// An alpha of 26 out of 255 is about 10 percent black, and the 13 used for the lines about 5
// percent.
const QColor cellGrey(0, 0, 0, 26);
const QColor lineGrey(0, 0, 0, 13);

double scaled(double size) { return constants::scaledToScreenWidth(size); }

} // namespace

VehicleCollectionViewCell::VehicleCollectionViewCell(QWidget *parent) : QWidget(parent)
{
    cellButton = new QPushButton(this);
    cellButton->setFlat(true);
    // The button is there for its looks alone: mouse events pass through it, so the choice is made
    // by the collection view and not by a click on the button.
    cellButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    cellButton->setFocusPolicy(Qt::NoFocus);
    // The radius grows with the screen: a width of 375 gives 5.
    buttonCornerRadius = constants::screenBounds().width() / 75;
    fillButton(cellButton, cellGrey);
    kit::View::setCornerRadius(cellButton, buttonCornerRadius);
}

void VehicleCollectionViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    cellButton->setGeometry(rect());
    // The icon takes 60 percent of the cell, so a cell of 30 gets an icon of 18.
    cellButton->setIconSize(size() * 0.6);
}

VehicleViewController::VehicleViewController(QObject *parent)
    : kit::ViewController(parent), vehicleListArray(VehicleTypes::vehicleList()),
      vehicleIconArray(VehicleTypes::vehicleIconArray()), cellSpacingFromCollectionView(scaled(5))
{
}

VehicleViewController::~VehicleViewController()
{
    // Covers a controller that is destroyed without viewWillDisappear having run, so that no
    // notification reaches a dead object.
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
}

int VehicleViewController::indexForTransportType(const QString &transportType)
{
    return VehicleTypes::indexForTransportType(transportType);
}

QWidget *VehicleViewController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    mainView = new QWidget(root);
    kit::View::setBackgroundColor(mainView, Qt::white);
    vehicleTitle = new QLabel(mainView);
    collectionView = new kit::CollectionView(mainView);
    collectionView->setScrollsHorizontally(true);
    // Builds one field and its underline into the members passed by reference. The handlers
    // capture the edit's pointer by value, because the reference parameter no longer exists when a
    // signal fires.
    const auto field = [this](QPointer<QLineEdit> &edit, QPointer<QWidget> &line) {
        edit = new QLineEdit(mainView);
        edit->setFrame(false);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::returnPressed, this, [this, e = edit.data()] { textFieldShouldReturn(e); });
        // Qt emits this both on return and when the field loses focus, so clearing the focus
        // anywhere in this class also re-evaluates the submit button.
        connect(edit, &QLineEdit::editingFinished, this, [this, e = edit.data()] { textFieldDidEndEditing(e); });
        line = new QWidget(mainView);
    };
    field(firstTextField, firstLine);
    field(secondTextField, secondLine);
    field(thirdTextField, thirdLine);
    doneSelection = new QPushButton(mainView);
    doneSelection->setFlat(true);
    connect(doneSelection, &QPushButton::clicked, this, [this] { doneSelectionAction(); });
    doneButtonActivityIndicator = new kit::ActivityIndicatorView(doneSelection, Qt::white, 20);
    mainView->installEventFilter(this);
    new kit::PanGestureRecognizer(mainView, [this](kit::GestureRecognizer &pan) { panExit(pan); });
    return root;
}

void VehicleViewController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    // Has to come before layoutContent, which uses the button height and the side margins set by
    // the two device methods.
    adjustForDevice();
    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &g) {
        // A tap on the sheet (its icons included) is the sheet's; only one outside it closes.
        if (g.state() == kit::GestureRecognizer::State::ended && mainView
            && !kit::View::frame(mainView).contains(g.location().toPoint()))
            dismissView();
    });
    tap->setCancelsTouchesInView(false);
    adjustButtonsForDevice();
    vehicleTitle->setFont(scaledFont(QStringLiteral("Montserrat-SemiBold"), 16));
    vehicleTitle->setText(chooseVehicleTypeText());
    setUpCollectionView();
    setUpTextFields();
    doneSelection->setText(submitText());
    fillButton(doneSelection, blue);
    // Stays hidden until selectPosition or the end of an edit finds something that differs from
    // the record.
    doneSelection->hide();
    // Copies of the stored details, used later to fill the fields. A missing record or value
    // becomes an empty string.
    const auto agent = Singleton::shared().fleetDetails.load();
    model = agent ? agent->transportDesc.value_or(QString()) : QString();
    lisencePlate = agent ? agent->license.value_or(QString()) : QString();
    color = agent ? agent->color.value_or(QString()) : QString();
    layoutContent();
    // Off screen until it slides up.
    kit::View::setTranslation(mainView, QPointF(0, constants::screenBounds().height()));
}

void VehicleViewController::adjustForDevice() { doneButtonHeight = scaled(50); }

void VehicleViewController::adjustButtonsForDevice()
{
    // On a 375 wide phone the margins leave 375 - 5 - 5 = 365 for the sheet.
    mainViewLeading = mainViewTrailing = kit::Device::isPad() ? 50 : 5;
}

void VehicleViewController::setUpCollectionView()
{
    collectionView->setDataSource(this);
    collectionView->setDelegate(this);
    const auto agent = Singleton::shared().fleetDetails.load();
    // The value -1 means that no vehicle is stored. It is set before the reload, because
    // cellForItem paints the chosen cell from it.
    selectedIndex = agent && agent->transportType ? indexForTransportType(*agent->transportType) : -1;
    collectionView->reloadData();
}

void VehicleViewController::setUpTextFields()
{
    for (QLineEdit *edit : fields())
        edit->setFont(scaledFont(QStringLiteral("Montserrat-Light"), 16));
    for (QWidget *line : {firstLine.data(), secondLine.data(), thirdLine.data()})
        kit::View::setBackgroundColor(line, lineGrey);
}

// Adds up heights from the title downwards, and the sum becomes the height of the sheet. With a
// screen of 375 by 667 and a scale of 1, the icons start at 53, their size is (365 - 120) / 8 = 30
// and the fields start at 103. Three fields bring the sum to 253 and the button to 333, so the
// sheet's top is 667 - 333 = 334. With no fields shown the sheet is 183 high.
void VehicleViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    // There is nothing to place until loadView has built the sheet.
    if (!mainView)
        return;
    const QRectF screen = constants::screenBounds();
    const int width = int(screen.width() - mainViewLeading - mainViewTrailing);
    const int side = int(scaled(15));
    int y = int(labelTop > 0 ? labelTop : 13);
    vehicleTitle->setGeometry(side, y, width - 2 * side, 30);
    y += 40;
    const int item = int((width - scaled(15) * 8) / 8);
    collectionView->setGeometry(side, y, int(width - side - cellSpacingFromCollectionView), item + 4);
    collectionView->itemSize = QSize(item, item);
    collectionView->setSpacing(int(scaled(15)) - 2, 0);
    y += item + 20;
    for (int i = 0; i < 3; ++i) {
        fields()[i]->setGeometry(side, y, width - 2 * side, 40);
        QWidget *line = QList<QWidget *>{firstLine, secondLine, thirdLine}[i];
        line->setGeometry(side, y + 41, width - 2 * side, 1);
        // A hidden field keeps its geometry but takes no room. isVisibleTo asks whether the field
        // itself was hidden, so it also works before the sheet is on screen, when isVisible would
        // be false.
        if (fields()[i]->isVisibleTo(mainView))
            y += 50;
    }
    y += 10;
    // The button's room is counted even while it is hidden, so the sheet does not jump when it
    // appears.
    doneSelection->setGeometry(side, y, width - 2 * side, int(doneButtonHeight));
    // Relative to the button, 40 in from its right edge: a button of 335 by 50 puts the spinner at
    // 295, 10.
    doneButtonActivityIndicator->setGeometry(doneSelection->width() - 40, (doneSelection->height() - 30) / 2, 30, 30);
    y += int(doneButtonHeight) + 20;
    // While the keyboard is up the sheet sits on it, its title raised.
    const int bottom = int(screen.height() - (keyBoardOn ? m_keyboardHeight : 0));
    kit::View::setFrame(mainView, QRect(int(mainViewLeading), bottom - y, width, y));
    kit::View::setCornerRadius(mainView, viewCornerRadius);
}

void VehicleViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    // Observed while the sheet is on screen; viewWillDisappear takes the observers off again.
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(kit::Keyboard::endFrame(n).height()); },
                           [this](const kit::Notification &) { keyboardWillHide(); });
}

void VehicleViewController::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    // The animation holds a guarded pointer, so it does nothing if the sheet is deleted within
    // that second.
    QPointer<QWidget> sheet = mainView.data();
    kit::animate(1.0, [sheet] {
        if (sheet)
            kit::View::setTranslation(sheet, QPointF());
    });
    // As if the agent had tapped the stored vehicle.
    deselectPosition(0);
    const int stored = selectedIndex;
    // Runs the full selection even though the index does not change, because this is what shows
    // the right fields and fills them. With -1 it touches no fields and leaves the submit button
    // hidden.
    selectPosition(stored);
    if (stored != -1)
        collectionView->selectItem({0, stored}, kit::ItemListView::ScrollPosition::top);
}

void VehicleViewController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
}

// ---- the icon row ----

int VehicleViewController::numberOfItems(kit::CollectionView &, int) { return int(vehicleListArray.size()); }

QWidget *VehicleViewController::cellForItem(kit::CollectionView &, const kit::IndexPath &path)
{
    auto *cell = new VehicleCollectionViewCell;
    // A position beyond the icon list yields a null image instead of reading out of bounds.
    const QImage icon = vehicleIconArray.value(path.item());
    kit::View::setTemplateImage(cell->cellButton, icon, Qt::black);
    // Paints the selection while the cell is built, so a cell made after the choice still looks
    // chosen.
    if (path.item() == selectedIndex && selectedIndex >= 0) {
        kit::View::setTemplateImage(cell->cellButton, icon, Qt::white);
        fillButton(cell->cellButton, selectedGreen);
    }
    return cell;
}

// The size is computed in layoutContent from the width of the sheet.
QSize VehicleViewController::sizeForItem(kit::CollectionView &, const kit::IndexPath &) { return collectionView->itemSize; }

void VehicleViewController::didSelectItem(kit::CollectionView &, const kit::IndexPath &path) { selectPosition(path.item()); }

void VehicleViewController::didDeselectItem(kit::CollectionView &, const kit::IndexPath &path) { deselectPosition(path.item()); }

void VehicleViewController::markCell(int position, bool selected)
{
    // The collection may have no cell at this position. Then nothing is painted here, and
    // cellForItem applies the look from selectedIndex when it builds one.
    auto *cell = qobject_cast<VehicleCollectionViewCell *>(collectionView->cellForItem({0, position}));
    if (!cell)
        return;
    // The image first: setting it restyles the button.
    kit::View::setTemplateImage(cell->cellButton, vehicleIconArray.value(position), selected ? Qt::white : Qt::black);
    fillButton(cell->cellButton, selected ? selectedGreen : cellGrey);
}

void VehicleViewController::deselectPosition(int position)
{
    // Repaints the old cell and leaves selectedIndex alone; a negative position means that nothing
    // was chosen.
    if (position >= 0)
        markCell(position, false);
}


// Position 0 has no details, 1 has a colour, and higher ones have model, plate and colour. The
// show methods fill the fields from the stored values, and those are cleared again if the vehicle
// is not the stored one. With 2 stored, picking 3 gives empty fields and a submit button; going
// back to 2 fills them again and hides the button.
void VehicleViewController::selectPosition(int position)
{
    // The looks mark the chosen cell, so the position is taken first.
    selectedIndex = position;
    if (position == 0)
        hideVehicleDetailFields();
    else if (position == 1)
        showColourField();
    else if (position > 1)
        showVehicleDetailFields();
    const auto agent = Singleton::shared().fleetDetails.load();
    const int stored = agent && agent->transportType ? indexForTransportType(*agent->transportType) : -1;
    if (selectedIndex == stored) {
        doneSelection->hide();
    } else {
        doneSelection->show();
        for (QLineEdit *edit : fields())
            edit->clear();
    }
    // Comes last, since the height of the sheet depends on which fields were just shown or hidden.
    layoutContent();
}

void VehicleViewController::hideVehicleDetailFields()
{
    // Relies on selectPosition having set selectedIndex already, as do the two show methods.
    markCell(selectedIndex, true);
    for (QWidget *w : QList<QWidget *>{firstTextField, secondTextField, thirdTextField, firstLine, secondLine, thirdLine})
        w->hide();
}

namespace {
// Qt draws placeholder text faded by default, so the palette entry is set to full black.
void placeholder(QLineEdit *field, const QString &text)
{
    field->setPlaceholderText(text);
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, Qt::black);
    field->setPalette(palette);
}
} // namespace

void VehicleViewController::showColourField()
{
    markCell(selectedIndex, true);
    // The first field holds the colour here, whereas it holds the model when all three are shown.
    // Code that reads the fields has to check selectedIndex first.
    firstTextField->show();
    firstLine->show();
    for (QWidget *w : QList<QWidget *>{secondTextField, thirdTextField, secondLine, thirdLine})
        w->hide();
    placeholder(firstTextField, colorIOSText());
    if (!color.isEmpty())
        firstTextField->setText(color);
}

void VehicleViewController::showVehicleDetailFields()
{
    markCell(selectedIndex, true);
    for (QWidget *w : QList<QWidget *>{firstTextField, secondTextField, thirdTextField, firstLine, secondLine, thirdLine})
        w->show();
    // The order is model, plate, colour, and doneSelectionAction reads the fields back in the same
    // order.
    placeholder(firstTextField, modelIOSText());
    placeholder(secondTextField, licensePlateText());
    placeholder(thirdTextField, colorIOSText());
    const auto agent = Singleton::shared().fleetDetails.load();
    if (agent && !agent->color.value_or(QString()).isEmpty())
        thirdTextField->setText(color);
    if (agent && !agent->license.value_or(QString()).isEmpty())
        secondTextField->setText(lisencePlate);
    if (agent && !agent->transportDesc.value_or(QString()).isEmpty())
        firstTextField->setText(model);
}

// ---- editing ----

void VehicleViewController::textFieldDidEndEditing(QLineEdit *)
{
    const auto agent = Singleton::shared().fleetDetails.load();
    const std::optional<QString> storedColor = agent ? agent->color : std::nullopt;
    const std::optional<QString> storedModel = agent ? agent->transportDesc : std::nullopt;
    const std::optional<QString> storedPlate = agent ? agent->license : std::nullopt;
    const int stored = agent && agent->transportType ? indexForTransportType(*agent->transportType) : -1;
    // Stays false for a choice that is neither the colour-only one nor the stored vehicle, so the
    // submit button shows. A value missing from the record also counts as a change. With "Van",
    // "AB 12" and "Red" stored, changing the plate to "AB 13" shows the button and typing the old
    // plate hides it again.
    bool unchanged = false;
    if (selectedIndex == 1)
        unchanged = storedColor && firstTextField->text() == *storedColor;
    else if (selectedIndex == stored)
        unchanged = storedModel && storedPlate && storedColor && firstTextField->text() == *storedModel
                    && secondTextField->text() == *storedPlate && thirdTextField->text() == *storedColor;
    doneSelection->setVisible(!unchanged);
}

bool VehicleViewController::textFieldShouldReturn(QLineEdit *field)
{
    // With the colour-only choice the other fields are hidden, so this test comes before the one
    // that would move the focus to the second field.
    if (field == thirdTextField || selectedIndex == 1)
        kit::Keyboard::hide();
    else if (field == firstTextField)
        secondTextField->setFocus();
    else if (field == secondTextField)
        thirdTextField->setFocus();
    return false;
}

bool VehicleViewController::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the sheet's empty area ends the editing. The event is not swallowed but passed on
    // to the base class.
    if (watched == mainView && event->type() == QEvent::MouseButtonPress) {
        if (QWidget *focused = mainView->focusWidget())
            focused->clearFocus();
        kit::Keyboard::hide();
    }
    return kit::ViewController::eventFilter(watched, event);
}

void VehicleViewController::keyboardWillShow(double height)
{
    keyBoardOn = true;
    // A reported height of zero or less is replaced by a default, so the sheet still rises. With
    // 260, the 333 high sheet on a 667 high screen moves its top from 334 to 74.
    m_keyboardHeight = height > 0 ? height : kit::Keyboard::defaultHeight;
    labelTop = -105;
    layoutContent();
}

void VehicleViewController::keyboardWillHide()
{
    keyBoardOn = false;
    labelTop = 13;
    layoutContent();
}

// ---- closing ----

void VehicleViewController::dismissView()
{
    // While the keyboard is up, a call only puts it away, and it takes another call to close the
    // sheet.
    if (keyBoardOn) {
        if (QWidget *focused = view()->focusWidget())
            focused->clearFocus();
        kit::Keyboard::hide();
        return;
    }
    // Further taps during the 0.3 seconds of the slide must not start a second dismissal.
    if (m_closing)
        return;
    m_closing = true;
    QPointer<VehicleViewController> self(this);
    QPointer<QWidget> sheet = mainView.data();
    kit::animate(
        0.3,
        [sheet] {
            // Moving by its own height is enough to clear the screen, since the sheet rests on the
            // bottom edge.
            if (sheet)
                kit::View::setTranslation(sheet, QPointF(0, sheet->height()));
        },
        [self](bool) {
            if (self)
                self->dismissItself(false);
        });
}

void VehicleViewController::panExit(kit::GestureRecognizer &recognizer)
{
    // The cast holds because loadView connects this handler to a pan recognizer.
    auto &pan = static_cast<kit::PanGestureRecognizer &>(recognizer);
    const double down = pan.translation().y();
    // The sheet follows the finger downwards; an upward drag is ignored.
    if (pan.state() == kit::GestureRecognizer::State::changed && down > 0) {
        kit::View::setTranslation(mainView, QPointF(kit::View::translation(mainView).x(), down));
    } else if (pan.state() == kit::GestureRecognizer::State::ended) {
        // Letting go more than 50 below the start closes the sheet, while exactly 50 still slides
        // it back.
        if (down > 50) {
            dismissView();
            return;
        }
        QPointer<QWidget> sheet = mainView.data();
        kit::animate(0.2, [sheet] {
            if (sheet)
                kit::View::setTranslation(sheet, QPointF());
        });
    }
}

void VehicleViewController::removeInternetToast()
{
    // Deletion is deferred, because the call can come from the toast itself. The pointer is
    // cleared at once, so the toast counts as gone in the meantime.
    if (internetToast)
        internetToast->deleteLater();
    internetToast = nullptr;
}

// ---- saving ----

void VehicleViewController::doneSelectionAction()
{
    if (QWidget *focused = view()->focusWidget())
        focused->clearFocus();
    // Checked before the button is disabled, so the agent can press it again once the connection
    // is back.
    if (!IJReachability::isConnectedToNetwork()) {
        NoInternetConnectionView::showIn(view(), internetToast, 20, false, this);
        return;
    }
    // Prevents a second request while this one is running; handleSaveReply enables the button
    // again.
    doneSelection->setEnabled(false);
    int type = VehicleTypes::transportTypeForIndex(selectedIndex);
    // The fields are read by what they mean for the chosen position. For the colour-only choice
    // the first field is the colour, and model and plate are sent empty. A position outside the
    // list, such as -1, sends type 0 with no details.
    if (selectedIndex == 1) {
        model.clear();
        lisencePlate.clear();
        color = firstTextField->text();
    } else if (selectedIndex >= 0 && selectedIndex < VehicleTypes::count) {
        model = firstTextField->text();
        lisencePlate = secondTextField->text();
        color = thirdTextField->text();
    } else {
        model.clear();
        lisencePlate.clear();
        color.clear();
        type = 0;
    }
    Singleton &state = Singleton::shared();
    const QJsonObject parameters{
        {QStringLiteral("access_token"), state.getAccessToken()},
        {QStringLiteral("transport_type"), QString::number(type)},
        {QStringLiteral("transport_desc"), model},
        {QStringLiteral("license"), lisencePlate},
        {QStringLiteral("color"), color},
        {QStringLiteral("timezone"), timezoneMinutesWest()},
        {QStringLiteral("device_token"), state.getDeviceToken()},
        {QStringLiteral("voice_token"), state.getVoipDeviceToken()},
        {QStringLiteral("device_type"), state.deviceTypeCode},
    };
    doneButtonActivityIndicator->startAnimating();
    // A vehicle the platform took is the agent's record whether or not the sheet is still there.
    NetworkingHelper::shared().sendRequest(
        api::editProfileInformation2, parameters, QStringLiteral("POST"),
        settleThenDraw(
            this,
            [type, model = model, plate = lisencePlate, colour = color](bool success, const QJsonObject &reply) {
                if (ActionAnswer::read(success, reply).accepted())
                    keepVehicle(type, model, plate, colour);
            },
            [](VehicleViewController &sheet, bool success, const QJsonObject &reply) {
                sheet.handleSaveReply(success, reply);
            }));
}

void VehicleViewController::keepVehicle(int transportType, const QString &model, const QString &plate,
                                        const QString &color)
{
    // The type is stored as a string, the form indexForTransportType takes, so later comparisons
    // treat this vehicle as the stored one.
    changeAgent([&](FleetInfoDetails &agent) {
        agent.transportType = QString::number(transportType);
        agent.transportDesc = model;
        agent.license = plate;
        agent.color = color;
    });
}

void VehicleViewController::handleSaveReply(bool success, const QJsonObject &reply)
{
    // Done before the answer is judged, so a refused save leaves the sheet open and ready for
    // another try.
    doneSelection->setEnabled(true);
    doneButtonActivityIndicator->stopAnimating();
    // A refusal stores nothing: the platform kept the old vehicle.
    if (const ActionAnswer answer = ActionAnswer::read(success, reply); !answer.accepted()) {
        showRefusal(this, answer, reply);
        return;
    }
    if (delegate)
        QMetaObject::invokeMethod(delegate, "vehicleSaved");
    dismissView();
}

} // namespace drovel
