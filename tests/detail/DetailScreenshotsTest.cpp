/*
 * Fills a task with sample notes, a barcode and four custom fields, shows its detail table above a
 * slider in a 375 by 812 window, and saves pictures of both. The table puts its questions to
 * Sheet, which passes most of them on to DetailModel and answers the heights itself. The task has
 * to be complete before the model sets up its sections, and the window has to be shown before
 * anything is grabbed. The checks cover only that the images were saved, not how they look.
 */
#include "DetailFixtures.h"

#include "widgets/CustomSlider.h"
#include "widgets/DetailHeaderView.h"
#include "detail/DetailModel.h"
#include "support/TestEnvironment.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Screenshot.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// The sheet's part in the table: sections, rows and cells from the model, a header per section.
struct Sheet : kit::TableViewDataSource, kit::TableViewDelegate {
    DetailModel *model = nullptr;
    int numberOfSections(kit::TableView &) override { return int(model->sections.size()); }
    int numberOfRows(kit::TableView &, int section) override { return model->numberOfRows(section); }
    QWidget *cellForRow(kit::TableView &t, const kit::IndexPath &p) override { return model->cellForRow(t, p); }
    // The height follows from the kind of section alone; the cell fetched first has no influence
    // on it. The section index is used unchecked, so it must lie within the model's sections.
    double heightForRow(kit::TableView &t, const kit::IndexPath &p) override
    {
        QWidget *cell = t.cellForRow(p);
        Q_UNUSED(cell);
        const DETAIL_SECTION kind = model->sections[p.section];
        if (kind == DETAIL_SECTION::notes || kind == DETAIL_SECTION::barcode)
            return 72;
        if (kind == DETAIL_SECTION::image)
            return 96;
        return kind == DETAIL_SECTION::checklist || kind == DETAIL_SECTION::barcodeVerification ? 44 : 56;
    }
    // Section 0 has no header. This method and viewForHeader must agree on that, or the table
    // would reserve room for a missing view.
    double heightForHeader(kit::TableView &, int section) override { return section == 0 ? 0 : 44; }
    QWidget *viewForHeader(kit::TableView &, int section) override
    {
        if (section == 0)
            return nullptr;
        auto *header = new DetailHeaderView;
        header->currentTask = Singleton::shared().selectedTaskDetails;
        model->headerView(section, header);
        return header;
    }
};

// Pictures go to the directory named by DROVEL_SCREENSHOTS when it is set, otherwise to the test
// home.
QString shotPath(const QString &name)
{
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS") : testHome();
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

TEST(DetailScreenshots, DetailTableWithSlider)
{
    signInAgent();
    TaskPtr task = openTask(4);
    task->jobDeliveryDateTimeInTwelveFormat = QStringLiteral("13 Dec 2026, 02:30 PM");
    task->orderId = QStringLiteral("BR-20417");
    task->noteOptionalField = rule(1, true);
    task->scannerOptionalField = rule(1);
    task->addedNotesArray = QList<TaskHistoryPtr>{
        std::make_shared<TaskHistory>(QJsonObject{{"description", "Leave with the neighbour at no. 14"}, {"id", 81}})};
    task->addedScannerArray = QList<TaskHistoryPtr>{
        std::make_shared<TaskHistory>(QJsonObject{{"description", "5012345678900"}, {"id", 82}})};
    auto gate = field(QStringLiteral("Text"), QStringLiteral("Gate code"), QStringLiteral("4471"));
    auto size = field(QStringLiteral("Dropdown"), QStringLiteral("Parcel size"), QStringLiteral("Medium"));
    auto when = field(QStringLiteral("Date"), QStringLiteral("Return by"), QStringLiteral("2026-12-20"));
    auto steps = field(QStringLiteral("Checklist"), QStringLiteral("Hand-over"));
    for (const char *step : {"Photo of the parcel", "ID checked"}) {
        auto item = std::make_shared<ChecklistData>(QJsonObject{});
        item->value = QString::fromUtf8(step);
        // The list is still empty only for the first item, so "Photo of the parcel" starts ticked
        // and "ID checked" does not.
        item->check = steps->checklistArray.isEmpty();
        steps->checklistArray << item;
    }
    // A closed checklist reports no rows, so without this flag its items would be missing from the
    // picture.
    steps->showChecklistRows = true;
    task->customFieldArray = QList<CustomFieldsPtr>{gate, size, when, steps};

    QWidget window;
    window.resize(375, 812);
    kit::View::setBackgroundColor(&window, QColor(240, 242, 245));
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The layout sits on the window, so adding the table and slider makes the window their parent,
    // and it deletes them.
    auto *table = new kit::TableView;
    column->addWidget(table, 1);
    auto *slider = new CustomSlider;
    slider->setFixedHeight(int(CustomSlider::height));
    column->addWidget(slider);

    DetailModel model;
    Sheet sheet;
    sheet.model = &model;
    DetailModel::registerCells(*table);
    model.detailsTable = table;
    model.setUpSections();
    table->setDataSource(&sheet);
    table->setDelegate(&sheet);
    // Showing the window activates the layout, which gives the table and slider their sizes before
    // rows load and the thumb is placed.
    window.show();
    table->reloadData();
    slider->setUpThumb();
    slider->setTitles(QStringLiteral("FAIL"), QStringLiteral("SUCCESS"), QStringLiteral("Successful"),
                      QStringLiteral("Updating..."));
    slider->setUpShimmer();
    slider->resetSlider();
    // One second passes on the test clock and the main queue is emptied, so work due by then is
    // done before the grab.
    kit::Clock::advance(1);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), shotPath(QStringLiteral("detail-table"))));

    // Channels are fractions of one, so 44 becomes about 0.17 and 159 about 0.62. The ".0"
    // matters: integer division would give 0.
    slider->positiveRed = 44 / 255.0;
    slider->positiveGreen = 159 / 255.0;
    slider->positiveBlue = 44 / 255.0;
    // No ended state follows, so the second picture catches the slider in the middle of a drag.
    slider->valueChangedWithPan(kit::GestureRecognizer::State::changed, 90);
    kit::Dispatch::drainMain();
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(slider), shotPath(QStringLiteral("detail-slider-dragging"))));
}

} // namespace
} // namespace drovel::test
