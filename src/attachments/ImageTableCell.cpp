/*
 * Shows a horizontal strip of attachments, such as images, signatures, documents or a recording,
 * with an optional expiry date field below it. imageType selects the source list: numberOfItems
 * counts it and cellForItem hands each item to the set-up for its kind. Taps and remove buttons
 * are reported to the delegate, except that tapping a recording plays it. m_tag is the index under
 * which taskField and signupField look up the field. Item set-up also writes
 * heightOfCollectionView, from which layoutContent derives the widget's fixed height. A task
 * document with no local file is downloaded and its path recorded in the field.
 */
#include "attachments/ImageTableCell.h"

#include "attachments/ImageCollectionCell.h"
#include "attachments/ImageTableDelegate.h"
#include "attachments/Logging.h"
#include "model/TaskDataModel.h"
#include "net/Logging.h"
#include "net/FileDownloads.h"
#include "net/IJReachability.h"
#include "net/ImageLoader.h"
#include "net/NetworkingHelper.h"
#include "state/FieldEditing.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/OfflineDataModel.h"
#include "util/Texts.h"
#include "util/UploadStates.h"
#include "widgets/CellButton.h"

#include "kit/core/LocalFiles.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace drovel {

namespace {

const QString itemIdentifier = QStringLiteral("ImageCollectionCell");
const QString recordingIdentifier = QStringLiteral("RecordingCollectionCell");
constexpr int taskImagesTag = 2000;


// Extensions that have a bundled icon of the same name: setUpDocumentItem passes the extension
// itself to imageFromBundle, so an entry added here needs a matching picture.
const QStringList &taskDocumentIcons()
{
    static const QStringList icons{QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"),
                                   QStringLiteral("doc"),  QStringLiteral("xls"),  QStringLiteral("ppt"),
                                   QStringLiteral("pdf"),  QStringLiteral("txt"),  QStringLiteral("csv")};
    return icons;
}

// The shorter list for bank documents. A txt file has its own icon in a task's document strip but
// gets the placeholder picture in setUpBankItem.
const QStringList &payoutDocumentIcons()
{
    static const QStringList icons{QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("doc"),
                                   QStringLiteral("xls"),  QStringLiteral("pdf"),  QStringLiteral("csv")};
    return icons;
}

// The name a document shows: its file name (from the address's path when it is an address), after
// the last "-".
QString shownDocumentName(const QString &entry)
{
    const QUrl url(entry);
    QString name = url.isValid() && !url.scheme().isEmpty() ? url.path() : entry;
    // lastIndexOf gives -1 when the character is absent, so mid(0) keeps the whole text. The path
    // "/files/17-report.pdf" becomes "17-report.pdf" here and "report.pdf" on the next line, while
    // "site-plan-b.pdf" is cut to "b.pdf".
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return name.mid(name.lastIndexOf(QLatin1Char('-')) + 1);
}

// The image set-ups use this to choose between a thumbnail from disk and a remote load. The empty
// name is refused first, since it names no file.
bool isLocalImage(const QString &name)
{
    return !name.isEmpty() && kit::LocalFiles::exists(Singleton::imageFilePath(name));
}

void setTakesTouches(QWidget *item, bool takes) { item->setProperty("takesTouches", takes); }
// An item that never had the property set counts as touchable, so only set-ups that block touches
// need to write false. Because items are reused, a later set-up has to write true again.
bool takesTouches(const QWidget *item)
{
    const QVariant v = item->property("takesTouches");
    return !v.isValid() || v.toBool();
}


} // namespace

// Stands in addedLocalDocumentArray for a document that has no file on disk yet. It is not a file
// address, so localPath in setUpDocumentItem returns an empty path for it and the document still
// counts as not fetched.
const QUrl ImageTableCell::placeholderDocumentURL(QStringLiteral("https://www.example.com"));

ImageTableCell::ImageTableCell(QWidget *parent)
    : QWidget(parent), imageCollectionView(new kit::CollectionView(this)), expiryDate(new QLineEdit(this))
{
    kit::View::setBackgroundColor(this, Qt::white);
    // Taken once, when the widget is built; a later change of the selected task does not reach
    // this member by itself.
    taskData = Singleton::shared().selectedTaskDetails;
    expiryDate->hide();
    expiryDate->setReadOnly(true);
    // The field is a button in disguise: eventFilter turns a press or focus into a call to the
    // delegate.
    expiryDate->installEventFilter(this);
    auto *calendar = new QLabel(expiryDate);
    calendar->setPixmap(QPixmap::fromImage(kit::View::tinted(Singleton::shared().imageFromBundle(QStringLiteral("customCalendar")), Qt::black)
                                               .scaled(15, 15, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    calendar->setGeometry(3, 0, 20, 15);
    // The icon is 15 wide and starts at x 3, so it ends at 18; a left margin of 20 keeps the date
    // text clear of it.
    expiryDate->setTextMargins(20, 0, 0, 0);
    heightOfExpiryDate = 0;
    setUpCollectionView();
}

void ImageTableCell::setUpCollectionView()
{
    imageCollectionView->setScrollsHorizontally(true);
    // The cell type made under each identifier must stay the one that cellForItem casts to with
    // static_cast, which does not check it.
    imageCollectionView->registerCell(itemIdentifier, [] { return new ImageCollectionCell; });
    imageCollectionView->registerCell(recordingIdentifier, [] { return new RecordingCollectionCell; });
    imageCollectionView->setDataSource(this);
    imageCollectionView->setDelegate(this);
    imageCollectionView->setSpacing(10, 0);
    kit::View::setBackgroundColor(imageCollectionView, Qt::white);
}

void ImageTableCell::reloadCollection()
{
    imageCollectionView->setLayoutDirection(mirrored ? Qt::RightToLeft : Qt::LeftToRight);
    imageCollectionView->reloadData();
    // The layout comes after the reload so that it uses whatever height the item set-up has
    // written to heightOfCollectionView by then.
    layoutContent();
}

void ImageTableCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

// Places the strip and the expiry field from topOfCollectionView and the two heights, then fixes
// the widget's own height to fit. Code that changes one of these values has to get here again,
// through reloadCollection or a resize, before it shows.
void ImageTableCell::layoutContent()
{
    const int top = 8 + topOfCollectionView;
    // The items' left inset of 15 points.
    imageCollectionView->setGeometry(15, top, std::max(0, width() - 15), heightOfCollectionView);
    expiryDate->setGeometry(15, top + heightOfCollectionView + 6, std::max(0, width() - 30), heightOfExpiryDate);
    expiryDate->setVisible(heightOfExpiryDate > 0);
    // With topOfCollectionView 0 and a strip of 82 this gives 8 + 82 + 8 = 98. An expiry field of
    // 30 adds 30 and the gap of 6, which makes 134.
    const int wanted = top + heightOfCollectionView + (heightOfExpiryDate > 0 ? heightOfExpiryDate + 6 : 0) + 8;
    // setFixedHeight can cause a resize, which calls this method again. Setting it only when the
    // height differs lets that second pass end.
    if (minimumHeight() != wanted)
        setFixedHeight(wanted);
}

// A mouse press is swallowed after it is reported, so the line edit never handles it. A focus
// event is reported too but passed on, so that the widget can finish its own focus handling.
bool ImageTableCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == expiryDate && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)) {
        textFieldShouldBeginEditing();
        return event->type() == QEvent::MouseButtonPress;
    }
    return QWidget::eventFilter(watched, event);
}

bool ImageTableCell::textFieldShouldBeginEditing()
{
    // The property is a QVariant, so a field without a tag is reported as 0.
    if (delegate)
        delegate->expiryDateTapped(expiryDate->property("tag").toInt());
    return false;
}

// The custom field this strip belongs to, or null when there is no task, no field list or m_tag
// lies outside it. Callers have to check for null.
CustomFieldsPtr ImageTableCell::taskField() const
{
    if (!taskData || !taskData->customFieldArray || m_tag < 0 || m_tag >= taskData->customFieldArray->size())
        return nullptr;
    return taskData->customFieldArray->at(m_tag);
}

// The same lookup as taskField, but in the sign-up template, for strips with isFromSignUp set. It
// too gives null when the list is absent or m_tag is out of range.
CustomFieldsPtr ImageTableCell::signupField() const
{
    const auto details = Singleton::shared().fleetDetails.load();
    if (!details || !details->signup_template_data || m_tag < 0 || m_tag >= details->signup_template_data->size())
        return nullptr;
    return details->signup_template_data->at(m_tag);
}

// Whether the offline store holds no unsynced objects. The answer is kept until numberOfItems
// clears it, so a run of item set-ups asks the store at most once and all of them see the same
// answer.
bool ImageTableCell::nothingUnsynced()
{
    if (!m_nothingUnsynced)
        m_nothingUnsynced = OfflineDataModel::unsyncedObjectCount() == 0;
    return *m_nothingUnsynced;
}

// Hides the button when there is no task or the field may not be edited. It never shows one, so it
// has to run after the code that does; a null field is checked as if before_start were false.
void ImageTableCell::applyRemovalRule(QWidget *removeButton, const CustomFieldsPtr &field) const
{
    if (!taskData || !isCustomFieldEditable(*taskData, field && field->before_start))
        removeButton->hide();
}

int ImageTableCell::numberOfItems(kit::CollectionView &, int)
{
    // A new count starts a new pass over the items, so the cached sync answer is dropped here.
    m_nothingUnsynced.reset();
    if (!imageType)
        return 0;
    const CustomFieldsPtr field = taskField();
    switch (*imageType) {
    case ImageType::image:
        return taskData && taskData->addedImagesArray ? int(taskData->addedImagesArray->size()) : 0;
    case ImageType::customFieldImage:
        return field ? int(field->imageArray.size()) : 0;
    case ImageType::signatureImage:
        return taskData && taskData->addedSignatureArray && !taskData->addedSignatureArray->isEmpty() ? 1 : 0;
    // Unlike signatureImage, which reads the task's own list, this kind reads the custom field.
    // One item is counted as soon as the field exists, even without a signature; its picture then
    // stays empty.
    case ImageType::SignatureImage:
        return field ? 1 : 0;
    // All recordings of a field share a single item, so two or more still count as 1.
    case ImageType::audio:
        return field && !field->addedAudioArray.isEmpty() ? 1 : 0;
    case ImageType::document: {
        const CustomFieldsPtr list = isFromSignUp ? signupField() : field;
        return list ? int(list->addedDocumentArray.size()) : 0;
    }
    case ImageType::bankDocuments:
    case ImageType::bankDocImage:
        return 1;
    default:
        return 0;
    }
}

QSize ImageTableCell::sizeForItem(kit::CollectionView &, const kit::IndexPath &)
{
    // A document is 18 taller than other kinds to make room for the file name. An unset imageType
    // compares unequal and gives the square size.
    return imageType == ImageType::document ? QSize(82, 100) : QSize(82, 82);
}

// Dequeues an item and fills it for imageType. Items are reused, so the name label, picture,
// content mode and overlay distance are reset before the set-up for the kind runs; what a set-up
// changes beyond these has to be set again by the others.
QWidget *ImageTableCell::cellForItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    if (imageType == ImageType::audio) {
        heightOfCollectionView = 82;
        auto *item = static_cast<RecordingCollectionCell *>(collection.dequeueReusableCell(recordingIdentifier, path));
        item->delegate = this;
        item->removeButton->tag = path.row;
        item->removeButton->show();
        applyRemovalRule(item->removeButton, taskField());
        return item;
    }
    auto *item = static_cast<ImageCollectionCell *>(collection.dequeueReusableCell(itemIdentifier, path));
    heightOfCollectionView = 100;
    item->setBottomConstraintOfTransView(20);
    item->bottomNameLabel->hide();
    // Clears the picture left by the previous use, which would otherwise stay visible where a
    // set-up returns early, for instance for an empty signature name.
    item->imageView->setImage(QImage());
    const bool document = imageType == ImageType::document || imageType == ImageType::bankDocuments;
    item->imageView->setContentMode(document ? kit::ImageView::ContentMode::center : kit::ImageView::ContentMode::scaleAspectFill);
    // Restores the rounded, bordered look that the document set-ups remove, in case this item
    // showed a document before.
    if (!document) {
        kit::View::setCornerRadius(item, 4);
        kit::View::setCornerRadius(item->imageView, 3);
        kit::View::setBorder(item->imageView, 1, QColor::fromRgbF(0.8, 0.8, 0.8));
    }
    if (!imageType)
        return item;
    switch (*imageType) {
    case ImageType::image:
        setUpImageItem(item, path.row, path);
        break;
    case ImageType::customFieldImage:
        setUpFieldImageItem(item, path.row, path);
        break;
    case ImageType::signatureImage: {
        // The last entry is the one shown. An empty or absent list gives an empty name, which
        // setUpSignatureItem accepts.
        const auto &list = taskData && taskData->addedSignatureArray ? *taskData->addedSignatureArray : QList<TaskHistoryPtr>();
        setUpSignatureItem(item, list.isEmpty() ? QString() : list.last()->taskDescription.value_or(QString()), false, path);
        break;
    }
    case ImageType::SignatureImage: {
        const CustomFieldsPtr field = taskField();
        setUpSignatureItem(item, field && !field->addedSignatureArray.isEmpty() ? field->addedSignatureArray.last() : QString(), true, path);
        break;
    }
    case ImageType::document:
        setUpDocumentItem(item, path.row);
        break;
    case ImageType::bankDocuments:
        setUpBankItem(item, path.row, true);
        break;
    case ImageType::bankDocImage:
        setUpBankItem(item, path.row, false);
        break;
    default:
        break;
    }
    return item;
}

// Fills an item from the task's own images. A name with a file in the local image folder is shown
// from disk, and others are loaded remotely with the placeholder. The overlay tells the user that
// a local picture is still on its way to the server.
void ImageTableCell::setUpImageItem(ImageCollectionCell *item, int index, const kit::IndexPath &path)
{
    heightOfCollectionView = 82;
    item->setBottomConstraintOfTransView(0);
    setTakesTouches(item, true);
    const QImage placeholder = Singleton::shared().imageFromBundle(QStringLiteral("imagePlaceholder"));
    const auto &list = taskData && taskData->addedImagesArray ? *taskData->addedImagesArray : QList<TaskHistoryPtr>();
    if (index < list.size()) {
        item->removeButton->tag = index;
        // A reused item can still carry the connection of an earlier set-up, so it is removed
        // before a new one is made; otherwise one click could delete twice. The handler reads the
        // tag at click time, not the index of this call.
        item->removeButton->removeActions();
        connect(item->removeButton, &QPushButton::clicked, item, [this, button = item->removeButton] { deleteOptionalImage(button->tag); });
        const QString name = list[index]->taskDescription.value_or(QString());
        if (isLocalImage(name)) {
            ImageLoader::loadLocalThumbnail(item->imageView, name, placeholder, QSize(82, 82));
            if (IJReachability::isConnectedToNetwork()) {
                // A local file while online and with nothing left to sync is taken to be in the
                // middle of its upload, so it may not be removed. Offline no upload can run, so
                // the branch below keeps it removable.
                if (nothingUnsynced()) {
                    item->removeButton->hide();
                    item->showBusy(true);
                }
            } else {
                item->removeButton->show();
                item->showBusy(false);
            }
        } else {
            item->removeButton->show();
            item->showBusy(false);
            ImageLoader::loadRemoteImage(item->imageView, name, placeholder, path, imageCollectionView);
        }
    }
    // This check comes last because the branches above may have shown the button; the images of a
    // finished task cannot be removed.
    if (taskData && taskData->jobStatus && TaskDataModel::isFinishedStatus(*taskData->jobStatus))
        item->removeButton->hide();
}

// The counterpart of setUpImageItem for a custom field's images. Its remove button also depends on
// isFromEditTask and, through applyRemovalRule, on whether the field may be edited.
void ImageTableCell::setUpFieldImageItem(ImageCollectionCell *item, int index, const kit::IndexPath &path)
{
    heightOfCollectionView = 82;
    item->setBottomConstraintOfTransView(0);
    setTakesTouches(item, true);
    const CustomFieldsPtr field = taskField();
    const QImage placeholder = Singleton::shared().imageFromBundle(QStringLiteral("imagePlaceholder"));
    if (field && index < field->imageArray.size()) {
        item->removeButton->tag = index;
        item->removeButton->removeActions();
        connect(item->removeButton, &QPushButton::clicked, item, [this, button = item->removeButton] { deleteCustomFieldImage(button->tag); });
        item->removeButton->show();
        const QJsonValue element = field->imageArray.at(index);
        // The array holds JSON values, and only strings are names. For another kind of value the
        // item keeps the empty picture from cellForItem, without an overlay.
        if (element.isString()) {
            const QString name = element.toString();
            if (isLocalImage(name)) {
                if (IJReachability::isConnectedToNetwork()) {
                    if (nothingUnsynced()) {
                        item->removeButton->hide();
                        item->showBusy(true);
                    }
                } else {
                    item->removeButton->setHidden(isFromEditTask);
                    item->showBusy(false);
                }
                ImageLoader::loadLocalThumbnail(item->imageView, name, placeholder, QSize(82, 82));
            } else {
                item->removeButton->setHidden(isFromEditTask);
                item->showBusy(false);
                ImageLoader::loadRemoteImage(item->imageView, name, placeholder, path, imageCollectionView);
            }
        } else {
            item->showBusy(false);
        }
    }
    // Runs after every branch, since it can only hide the button and so has to overrule the shows
    // above.
    applyRemovalRule(item->removeButton, field);
}

// Shows one signature, without a remove button. With remoteFirst the name is always given to the
// remote loader, and a local file of that name is then shown as well. Without it, a name
// containing "http" is loaded remotely and any other name is looked up on disk only.
void ImageTableCell::setUpSignatureItem(ImageCollectionCell *item, const QString &name, bool remoteFirst, const kit::IndexPath &path)
{
    heightOfCollectionView = 82;
    item->setBottomConstraintOfTransView(0);
    item->showBusy(false);
    item->removeButton->hide();
    setTakesTouches(item, true);
    const QImage placeholder = Singleton::shared().imageFromBundle(QStringLiteral("imagePlaceholder"));
    if (name.isEmpty())
        return;
    const bool remote = name.contains(QLatin1String("http"), Qt::CaseInsensitive);
    if (remoteFirst || remote)
        ImageLoader::loadRemoteImage(item->imageView, name, placeholder, path, imageCollectionView);
    if (remote && !remoteFirst)
        return;
    if (isLocalImage(name)) {
        const QImage image = QImage::fromData(kit::LocalFiles::read(Singleton::imageFilePath(name)).value_or(QByteArray()));
        // An unreadable or undecodable file gives a null image, which is kept out of both the
        // cache and the view.
        if (!image.isNull()) {
            NetworkingHelper::shared().allImagesCache.setObject(name, image);
            item->imageView->setImage(image);
        }
    }
}

// Fills an item with a document's icon or picture, its name and its remove button, then settles
// whether a local file exists. Sign-up documents end there; a task document without a file goes on
// to downloadFile, and one with a file gets its state from applyDocumentItemState.
void ImageTableCell::setUpDocumentItem(ImageCollectionCell *item, int index)
{
    heightOfCollectionView = 100;
    item->setBottomConstraintOfTransView(20);
    item->bottomNameLabel->show();
    const CustomFieldsPtr field = isFromSignUp ? signupField() : taskField();
    if (!field || index >= field->addedDocumentArray.size())
        return;
    const QString entry = field->addedDocumentArray.at(index);
    const QString extension = Singleton::extensionFromAddress(entry);
    const QImage placeholder = Singleton::shared().imageFromBundle(QStringLiteral("imagePlaceholder"));
    if (taskDocumentIcons().contains(extension)) {
        item->imageView->setImage(Singleton::shared().imageFromBundle(extension));
    } else if (isFromSignUp) {
        // A sign-up document of another kind is an image.
        item->imageView->setContentMode(kit::ImageView::ContentMode::scaleAspectFill);
        if (isLocalImage(entry)) {
            item->removeButton->hide();
            item->showBusy(true);
            ImageLoader::loadLocalThumbnail(item->imageView, entry, placeholder, QSize(82, 100));
        } else {
            item->removeButton->show();
            item->showBusy(false);
            ImageLoader::loadRemoteImage(item->imageView, entry, placeholder, {0, index}, imageCollectionView);
        }
    } else {
        item->imageView->setImage(placeholder);
    }
    item->bottomNameLabel->setText(shownDocumentName(entry));
    // Documents are drawn square and without a border, which undoes what an earlier image in this
    // reused item set.
    kit::View::setCornerRadius(item, 0);
    kit::View::setCornerRadius(item->imageView, 0);
    kit::View::setBorder(item->imageView, 0, Qt::transparent);
    kit::View::setCornerRadius(item->removeButton, 12);
    item->removeButton->tag = index;
    item->removeButton->removeActions();
    connect(item->removeButton, &QPushButton::clicked, item, [this, button = item->removeButton] { deleteCustomFieldImage(button->tag); });

    // Makes the local list as long as the document list, so that one index fits both. Three
    // documents give three placeholders, and a finished download can then replace the entry at its
    // own index; downloadFile skips an index beyond the list.
    const auto fillPlaceholders = [&field] {
        if (placeholderDocumentURL.isValid())
            field->addedLocalDocumentArray = QStringList(field->addedDocumentArray.size(), placeholderDocumentURL.toString());
    };
    // The path recorded for this document, or an empty string when the index is out of range or
    // the entry is still the placeholder.
    const auto localPath = [&field, index]() -> QString {
        if (index >= field->addedLocalDocumentArray.size())
            return {};
        const QUrl url(field->addedLocalDocumentArray.at(index));
        return url.isLocalFile() ? url.toLocalFile() : QString();
    };
    // The dispatched blocks below may run after the item is deleted. The guarded pointer becomes
    // null in that case, and they check it first.
    QPointer<ImageCollectionCell> guard(item);
    if (isFromSignUp) {
        item->removeButton->setHidden(isFromProfileVC);
        if (field->addedLocalDocumentArray.size() < field->addedDocumentArray.size())
            fillPlaceholders();
        const QString path = localPath();
        // The file is on disk, so the item is ready: the overlay goes, touches work again and the
        // button follows the profile rule.
        if (!path.isEmpty() && kit::LocalFiles::exists(path)) {
            const bool readOnly = isFromProfileVC;
            kit::Dispatch::main([guard, readOnly] {
                if (!guard)
                    return;
                guard->removeButton->setHidden(readOnly);
                guard->showBusy(false);
                setTakesTouches(guard, true);
            });
        }
        return;
    }
    // Only an empty list is filled, so that paths recorded by earlier downloads are kept.
    if (field->addedLocalDocumentArray.isEmpty())
        fillPlaceholders();
    const QString path = localPath();
    if (!path.isEmpty() && kit::LocalFiles::exists(path)) {
        QPointer<ImageTableCell> self(this);
        kit::Dispatch::main([self, guard, field] {
            if (self && guard)
                self->applyDocumentItemState(guard, field);
        });
        return;
    }
    // An entry with no scheme, such as a bare file name, cannot be fetched. It is passed on as
    // nullopt, which downloadFile reports as an error when online.
    const QUrl address(entry);
    downloadFile(item, address.isValid() && !address.scheme().isEmpty() ? std::optional<QUrl>(address) : std::nullopt,
                 m_tag, index, extension);
}

// Sets button, overlay and touches for a task document whose file is on disk. While the current
// field is marked docUploading the item shows the spinner and ignores taps, whether or not the
// field may be edited; editing rights only decide about the remove button.
void ImageTableCell::applyDocumentItemState(ImageCollectionCell *item, const CustomFieldsPtr &field)
{
    if (taskData && taskData->jobStatus && TaskDataModel::isFinishedStatus(*taskData->jobStatus)) {
        item->removeButton->hide();
        return;
    }
    const CustomFieldsPtr shown = taskField();
    // Read from the field m_tag points to now, as this runs from a dispatched block, later than
    // the set-up that captured the field parameter.
    const bool uploading = shown && shown->fleetData == uploadState::docUploading;
    if (taskData && isCustomFieldEditable(*taskData, field->before_start)) {
        item->transLayer->hide();
        if (uploading) {
            item->removeButton->hide();
            item->transLayer->show();
            item->activityIndicator->startAnimating();
            setTakesTouches(item, false);
        } else {
            // The button appears only outside the edit screen and for fields whose appSide is "1".
            item->removeButton->setHidden(isFromEditTask || field->appSide != QLatin1String("1"));
            item->activityIndicator->stopAnimating();
            setTakesTouches(item, true);
        }
    } else {
        item->removeButton->hide();
        item->transLayer->hide();
        if (uploading) {
            item->transLayer->show();
            item->activityIndicator->startAnimating();
            setTakesTouches(item, false);
        } else {
            item->activityIndicator->stopAnimating();
            setTakesTouches(item, true);
        }
    }
    item->update();
}

// Fills the single item of the bank strips from the members docImage or docName instead of from a
// field. The picture variant returns early; the rest gives the document variant its icon, name and
// square look.
void ImageTableCell::setUpBankItem(ImageCollectionCell *item, int index, bool document)
{
    item->removeButton->tag = index;
    item->removeButton->removeActions();
    connect(item->removeButton, &QPushButton::clicked, item, [this, button = item->removeButton] { deleteDocOrImage(button->tag); });
    item->removeButton->show();
    if (!document) {
        heightOfCollectionView = 82;
        item->setBottomConstraintOfTransView(0);
        setTakesTouches(item, true);
        item->imageView->setImage(docImage);
        item->showBusy(false);
        return;
    }
    heightOfCollectionView = 100;
    item->setBottomConstraintOfTransView(20);
    item->bottomNameLabel->show();
    const QString extension = Singleton::extensionFromAddress(docName);
    item->imageView->setImage(Singleton::shared().imageFromBundle(
        payoutDocumentIcons().contains(extension) ? extension : QStringLiteral("imagePlaceholder")));
    item->bottomNameLabel->setText(shownDocumentName(docName));
    kit::View::setCornerRadius(item, 0);
    kit::View::setCornerRadius(item->imageView, 0);
    kit::View::setBorder(item->imageView, 0, Qt::transparent);
    kit::View::setCornerRadius(item->removeButton, 12);
}

void ImageTableCell::didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path)
{
    if (!imageType)
        return;
    // A cell that is not there cannot block the tap; one whose property was set to false, as
    // during an upload, does.
    if (QWidget *cell = collection.cellForItem(path); cell && !takesTouches(cell))
        return;
    switch (*imageType) {
    case ImageType::image:
    case ImageType::customFieldImage:
    case ImageType::document:
    case ImageType::bankDocuments:
    case ImageType::bankDocImage:
        if (delegate)
            delegate->showItem(*imageType, path.row, m_tag);
        break;
    case ImageType::signatureImage:
        // The signature belongs to the task, not to a custom field, so the tag is always 0 here.
        if (delegate)
            delegate->showItem(ImageType::signatureImage, path.row, 0);
        break;
    case ImageType::audio:
        if (auto *item = qobject_cast<RecordingCollectionCell *>(collection.cellForItem(path)); item && item->takesTouches())
            item->togglePlayback(m_tag);
        break;
    // SignatureImage ends up here, so a tap on a custom field's signature does nothing.
    default:
        break;
    }
}

void ImageTableCell::deleteOptionalImage(int itemIndex)
{
    if (delegate)
        delegate->deleteTaskImage(itemIndex);
}

// Serves both image and document items of a custom field; the kind reported to the delegate is
// derived from imageType when the button is clicked.
void ImageTableCell::deleteCustomFieldImage(int itemIndex)
{
    if (delegate)
        delegate->deleteItem(itemIndex, m_tag, imageType == ImageType::document ? ImageType::document : ImageType::customFieldImage);
}

void ImageTableCell::deleteDocOrImage(int itemIndex)
{
    if (delegate)
        delegate->deleteItem(itemIndex, m_tag, imageType == ImageType::bankDocuments ? ImageType::bankDocuments : ImageType::bankDocImage);
}

// Called for a recording's remove button. It reports nothing when the task has no custom fields.
void ImageTableCell::removeRecording(int itemIndex)
{
    if (taskData && taskData->customFieldArray && !taskData->customFieldArray->isEmpty() && delegate)
        delegate->deleteItem(itemIndex, m_tag, ImageType::audio);
}

QUrl ImageTableCell::getDocumentsDirectory()
{
    qCDebug(lcAttachments) << "getDocumentsDirectory";
    return QUrl::fromLocalFile(kit::Paths::documents());
}

// Fetches a task document and records where it was stored. Offline it only sets the remove button.
// Online it shows the overlay, downloads, moves the file to its lasting place, writes that path to
// the field and finally restores the item if it still shows the same document.
void ImageTableCell::downloadFile(ImageCollectionCell *item, const std::optional<QUrl> &address, int fieldIndex,
                                  int itemIndex, const QString &extension)
{
    // The task it started for keeps the file, whichever task is open when it ends.
    const TaskPtr task = taskData;
    // Null when the task or index does not fit. The download still goes ahead then, but its path
    // is not recorded and the remove button ends up hidden.
    const CustomFieldsPtr field = task && task->customFieldArray && fieldIndex >= 0 && fieldIndex < task->customFieldArray->size()
                                      ? task->customFieldArray->at(fieldIndex)
                                      : nullptr;
    if (!IJReachability::isConnectedToNetwork()) {
        if (!task || !field || !isCustomFieldEditable(*task, field->before_start))
            item->removeButton->hide();
        else
            item->removeButton->setHidden(isFromEditTask || field->appSide != QLatin1String("1"));
        return;
    }
    if (!address) {
        Singleton::shared().showErrorMessage(fileCorruptedText(), ERROR_TYPE::error);
        return;
    }
    QPointer<ImageCollectionCell> guard(item);
    kit::Dispatch::main([guard] {
        if (!guard)
            return;
        guard->removeButton->hide();
        guard->showBusy(true);
        guard->update();
    });
    qCDebug(lcAttachments).noquote() << "urlfordownload----> " + loggableAddress(*address);
    std::optional<QString> path;
    // The name is made from job, field, item and extension, so the same position in the same task
    // leads to the same path again.
    if (task && task->jobId)
        path = Singleton::agentFilePath(Singleton::attachmentFileName(*task->jobId, fieldIndex, itemIndex, extension));
    // The download can outlive this widget. The guarded pointer lets the callback find that out,
    // while the index path is kept to recognise a reused item.
    QPointer<ImageTableCell> self(this);
    const kit::IndexPath at{0, itemIndex};
    Singleton::downloadFileIfNeeded(address, path ? std::optional<QUrl>(QUrl::fromLocalFile(*path)) : std::nullopt,
                                    [self, guard, task, field, fieldIndex, itemIndex, path, at](const Singleton::FileDownload &result) {
        // Storing the file comes before the check of self, so a finished download is still
        // recorded in the field after the strip has been closed.
        if (result.done && result.fileURL && path) {
            const bool kept = FileDownloads::moveInto(result.fileURL->toLocalFile(), *path);
            if (!kept)
                qCWarning(lcAttachments).noquote() << "Error in writing Path = " + *path;
            // Only a file that was really moved is recorded. After a failed move the placeholder
            // stays, so a later set-up tries the download again.
            if (kept && field && itemIndex < field->addedLocalDocumentArray.size())
                field->addedLocalDocumentArray[itemIndex] = QUrl::fromLocalFile(*path).toString();
        } else if (result.done && result.fileURL && !path) {
            kit::LocalFiles::remove(result.fileURL->toLocalFile()); // nowhere to keep it without a job id
        }
        if (!self)
            return;
        // A reused item now shows another document: leave it to its own set-up.
        if (guard && self->imageCollectionView->indexPathFor(guard) == at)
            self->restoreItemAfterDownload(guard, field, fieldIndex);
    });
}

// Ends the busy state that downloadFile started, whether or not the download succeeded. The remove
// button follows the task open now; when fieldIndex lies beyond its fields, the button is left as
// it was.
void ImageTableCell::restoreItemAfterDownload(ImageCollectionCell *item, const CustomFieldsPtr &field, int fieldIndex)
{
    if (!taskData || !field || !isCustomFieldEditable(*taskData, field->before_start))
        item->removeButton->hide();
    else if (taskData->customFieldArray && fieldIndex < taskData->customFieldArray->size())
        item->removeButton->setHidden(isFromEditTask || taskData->customFieldArray->at(fieldIndex)->appSide != QLatin1String("1"));
    item->showBusy(false);
    item->update();
}

} // namespace drovel
