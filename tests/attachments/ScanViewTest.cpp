/*
 * Opens the scanning view as an owner would, feeds it picture files or typed text, and checks what
 * the delegate hears and when the view closes. Texts become QR images drawn into one saved frame,
 * whose path goes to the scanner before the view is loaded. Time is moved by hand:
 * kit::Clock::advance makes delayed work due and kit::Dispatch::drainMain runs what is queued, so
 * most checks on timing follow both. Two tests at the end cover the look of a barcode row and of
 * an image cell, without the scanning fixture.
 */
#include "attachments/BarcodeList.h"
#include "attachments/ImageCollectionCell.h"
#include "state/Constants.h"
#include "widgets/CellButton.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"
#include "attachments/ScanView.h"
#include "fields/FieldTextView.h"
#include "support/TestEnvironment.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/media/BarcodeScanner.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace drovel::test {
namespace {

QImage qrCode(const std::string &text)
{
    // The byte matrix holds 0 for a dark module and 255 for a light one, so a value can serve as
    // red, green and blue at once. The margin keeps a light border of 2 modules round the code.
    const auto matrix = ZXing::ToMatrix<uint8_t>(ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode(text, 220, 220));
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            image.setPixel(x, y, qRgb(matrix(x, y), matrix(x, y), matrix(x, y)));
    return image;
}

// A picture of the codes side by side, saved where the scanner reads its images.
QString pictureOf(const QList<std::string> &texts)
{
    // The frame has room for three codes: they start at x = 80, 500 and 920 and are 220 wide. A
    // fourth would start at 1340, outside the 1280 pixels.
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(Qt::white);
    QPainter painter(&frame);
    int x = 80;
    for (const std::string &text : texts) {
        painter.drawImage(x, 250, qrCode(text));
        x += 420;
    }
    painter.end();
    // The name depends on the number of texts alone, so two pictures with one code each share
    // codes1.png and the later one overwrites the earlier.
    const QString path = QDir(testHome()).filePath(QStringLiteral("codes%1.png").arg(texts.size()));
    frame.save(path);
    return path;
}

// Keeps codes and positions in step, one entry of each per report. Dismissals are counted and not
// merely flagged, so that a second notification shows up as 2.
struct Owner : ScannerDelegate {
    QStringList codes;
    QList<kit::IndexPath> paths;
    int dismissed = 0;
    void barcodeScanned(const QString &code, const kit::IndexPath &path) override
    {
        codes << code;
        paths << path;
    }
    void scannerDismissed() override { ++dismissed; }
};

class ScanViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With animations off, layout changes can be checked without waiting for them to finish.
        // The switch is shared by the whole test program, which is why TearDown turns it on again.
        kit::Animation::setEnabled(false);
        screen.resize(375, 812);
        screen.show();
    }
    void TearDown() override { kit::Animation::setEnabled(true); }

    // A scanner over the screen, as an owner opens it.
    ScanView *open(const QStringList &images, bool manual, std::optional<kit::IndexPath> path = std::nullopt)
    {
        kit::BarcodeScanner::setImageFiles(images);
        auto *view = kit::Nib::loadFirst<ScanView>(ScannerView::nibName);
        EXPECT_NE(view, nullptr);
        view->setParent(&screen);
        view->setGeometry(screen.rect());
        if (path)
            view->setIndexPath(*path);
        view->setDelegate(&owner);
        view->show();
        view->setScanView();
        if (manual)
            view->setManualScanField();
        return view;
    }
    // Lets the scanner read the image it is shown.
    bool readOnce()
    {
        // Half a second makes the scanner's next look at the picture due; the wait then drains the
        // main queue until a code has reached the owner. As owner.codes is not cleared, a second
        // call in the same test would succeed at once.
        kit::Clock::advance(0.5);
        return waitUntil([this] {
            kit::Dispatch::drainMain();
            return !owner.codes.isEmpty();
        });
    }

    QWidget screen;
    Owner owner;
};

TEST_F(ScanViewTest, TheFirstCodeReadIsReportedThenTheViewClosesASecondLater)
{
    if (kit::BarcodeScanner::hasCamera())
        GTEST_SKIP() << "this machine has a camera; the test reads image files";
    const QString picture = pictureOf({"TRAY-1", "TRAY-2"});
    // A QPointer turns null if the view is destroyed, so the later check proves that closing
    // detaches the view without deleting it. The deletion is left to the test.
    QPointer<ScanView> view = open({picture}, false, kit::IndexPath{2, 1});
    ASSERT_TRUE(readOnce());
    // The picture holds two codes and their order is not assumed: the expected text is whatever
    // decode lists first, TRAY-1 or TRAY-2.
    EXPECT_EQ(owner.codes, QStringList{kit::BarcodeScanner::decode(QImage(picture)).first().text});
    EXPECT_EQ(owner.paths.first(), (kit::IndexPath{2, 1}));
    EXPECT_EQ(kit::Device::playedSystemSounds(), QList<int>{1114});
    EXPECT_EQ(kit::Device::vibrationCount(), 1);
    EXPECT_FALSE(view->session->isRunning()) << "no more codes during the pause";

    // 0.9 seconds is still inside the pause and 0.9 + 0.2 = 1.1 is past it, so the two checks
    // bracket the one second delay.
    kit::Clock::advance(0.9);
    kit::Dispatch::drainMain();
    EXPECT_EQ(owner.dismissed, 0);
    kit::Clock::advance(0.2);
    kit::Dispatch::drainMain();
    EXPECT_EQ(owner.dismissed, 1);
    EXPECT_EQ(owner.codes.size(), 1);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), nullptr);
    delete view.data();
}

TEST_F(ScanViewTest, ClosingDuringThePauseReportsOneDismissal)
{
    if (kit::BarcodeScanner::hasCamera())
        GTEST_SKIP() << "this machine has a camera; the test reads image files";
    ScanView *view = open({pictureOf({"SEAL-778"})}, false);
    ASSERT_TRUE(readOnce());
    EXPECT_EQ(owner.paths.first(), kit::IndexPath()) << "an unset position comes back empty";
    view->closeButton->click();
    EXPECT_EQ(owner.dismissed, 1);
    // Two seconds take the clock past the moment when the delayed close would have come; the count
    // must stay at 1.
    kit::Clock::advance(2);
    kit::Dispatch::drainMain();
    EXPECT_EQ(owner.dismissed, 1);
    delete view;
}

TEST_F(ScanViewTest, ManualEntryIsTrimmedAndBlanksAreIgnored)
{
    ScanView *view = open({}, true);
    ASSERT_FALSE(view->manualTextView->isHidden());
    EXPECT_FALSE(view->placeHolderLabel->isHidden());
    ASSERT_TRUE(view->manualTextView->becomeFirstResponder());
    // Blanks and a line break trim to an empty string, so Done neither reports nor closes. In the
    // later entry the outer blanks go while the one inside "AB 12" stays.
    view->manualTextView->typeText(" \n ");
    view->doneButton->click();
    EXPECT_TRUE(owner.codes.isEmpty());
    EXPECT_EQ(owner.dismissed, 0);

    view->manualTextView->setPlainText("  AB 12 \n");
    EXPECT_TRUE(view->placeHolderLabel->isHidden());
    view->doneButton->click();
    EXPECT_EQ(owner.codes, QStringList{"AB 12"});
    EXPECT_EQ(owner.dismissed, 1);
    EXPECT_TRUE(kit::Device::playedSystemSounds().isEmpty()) << "no beep for a typed code";
    delete view;
}

TEST_F(ScanViewTest, WithoutACameraCloseAndManualEntryStillWork)
{
    if (kit::BarcodeScanner::hasCamera())
        GTEST_SKIP() << "this machine has a camera";
    ScanView *view = open({}, true);
    EXPECT_FALSE(view->session->isRunning());
    view->manualTextView->setPlainText("PARCEL-9");
    view->doneButton->click();
    EXPECT_EQ(owner.codes, QStringList{"PARCEL-9"});
    delete view;

    ScanView *closed = open({}, false);
    closed->closeButton->click();
    // The owner is shared by both views: the typed code closed the first and the close button the
    // second, hence 2.
    EXPECT_EQ(owner.dismissed, 2);
    delete closed;
}

TEST_F(ScanViewTest, TheBarRidesAboveTheKeyboard)
{
    ScanView *view = open({}, true);
    const int resting = view->doneButton->y();
    EXPECT_EQ(resting, int(view->ypos));
    kit::Keyboard::show(300);
    kit::Dispatch::drainMain();
    EXPECT_EQ(view->doneButton->y(), int(view->ypos - 300));
    EXPECT_EQ(view->manualTextView->y(), int(view->ypos - 300));
    kit::Keyboard::hide();
    kit::Dispatch::drainMain();
    EXPECT_EQ(view->doneButton->y(), resting);
    delete view;
}

TEST_F(ScanViewTest, TheLineSweepsOnTheKitClockUntilACodeIsRead)
{
    if (kit::BarcodeScanner::hasCamera())
        GTEST_SKIP() << "this machine has a camera; the test reads image files";
    kit::Animation::setEnabled(true);
    ScanView *view = open({pictureOf({"LINE"})}, false);
    // Exactly 0 because the clock has not been advanced since the view opened.
    EXPECT_DOUBLE_EQ(view->scanningLineOffset(), 0);
    kit::Clock::advance(0.75);
    EXPECT_GT(view->scanningLineOffset(), 10);
    ASSERT_TRUE(readOnce());
    const double stopped = view->scanningLineOffset();
    kit::Clock::advance(0.3);
    EXPECT_DOUBLE_EQ(view->scanningLineOffset(), stopped);
    delete view;
}

TEST(BarcodeListTest, AReusedRowTakesTheNewStateWhole)
{
    // The same object is set up twice because rows are reused: text, icon name and tint must all
    // be replaced, or a row once verified would keep parts of its old look.
    BarcodeList row;
    row.status = true;
    row.setUpCell();
    EXPECT_EQ(row.barcodeStatus->text(), "Verified");
    EXPECT_EQ(row.statusIconName, "tick");
    EXPECT_EQ(row.statusIconTint, QColor(44, 159, 44));
    row.status = false;
    row.setUpCell();
    EXPECT_EQ(row.barcodeStatus->text(), "Unverified");
    EXPECT_EQ(row.statusIconName, "closeIcon");
    EXPECT_EQ(row.statusIconTint, QColor(229, 57, 53));
}

} // namespace
} // namespace drovel::test

namespace drovel::test {
namespace {

TEST(ImageCollectionCellTest, FreshItemLook)
{
    auto *cell = kit::Nib::loadFirst<ImageCollectionCell>(QStringLiteral("ImageCollectionCell"));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->bottomNameLabel->isHidden());
    EXPECT_DOUBLE_EQ(kit::View::cornerRadius(cell), 4);
    EXPECT_DOUBLE_EQ(kit::View::cornerRadius(cell->imageView), 4);
    EXPECT_DOUBLE_EQ(kit::View::borderWidth(cell->imageView), 1);
    EXPECT_EQ(kit::View::borderColor(cell->imageView), QColor::fromRgbF(0.8, 0.8, 0.8));
    EXPECT_DOUBLE_EQ(kit::View::cornerRadius(cell->removeButton), 12);
    EXPECT_DOUBLE_EQ(cell->bottomConstraintOfTransView(), 0);
    EXPECT_TRUE(cell->transLayer->isHidden());
    // The name font is 12 points scaled to the screen's width.
    EXPECT_EQ(cell->bottomNameLabel->font().pixelSize(), kit::Fonts::font("Montserrat-Light", constants::scaledToScreenWidth(12)).pixelSize());

    cell->resize(80, 100);
    // The layer ends 20 above the bottom edge, so a cell 100 high leaves it 100 - 20 = 80.
    cell->setBottomConstraintOfTransView(20);
    EXPECT_EQ(cell->transLayer->height(), 80) << "a document's name stays uncovered";
    delete cell;
}

} // namespace
} // namespace drovel::test
