/*
 * Checks when the add button in a section header is shown, for the fixed sections and for those
 * backed by a custom field. The fixture keeps one task that the header views and the singleton
 * share, so a test changes that task and then asks for a header. Each request builds a fresh view,
 * runs the configurator for its section and lets the final state rule have the last word. Tests
 * name sections by their position in the list below, which has to stay in step with the task's
 * custom fields.
 */
#include "widgets/DetailHeaderView.h"
#include "model/BarcodeVerification.h"
#include "model/CustomFields.h"
#include "model/TaskHistory.h"
#include "model/TasksAssignedToDate.h"
#include "state/Singleton.h"

#include <QJsonObject>
#include <QPushButton>
#include <gtest/gtest.h>

namespace drovel {
namespace {

using S = DETAIL_SECTION;

// Fixed sections first (task, notes, signature, images, barcodes, invoice), then one field each.
const QList<S> sections{S::jobDetails, S::notes, S::signature, S::image, S::barcode, S::invoice,
                        S::customImage, S::document, S::checkbox, S::barcodeVerification, S::Signature, S::text};
// Position of the first custom field section; section minus this is the index into
// customFieldArray, so section 8 gives index 2, the checkbox.
constexpr int fixed = 6;

class SectionHeader : public testing::Test {
protected:
    void SetUp() override
    {
        // Status 1 with empty notes, scans and signatures is the open starting point; tests close
        // sections from here by changing the task.
        task = TasksAssignedToDate::initWithJSON(QJsonObject{{"job_id", 8}, {"job_status", 1}}, std::nullopt);
        task->addedNotesArray = QList<TaskHistoryPtr>{};
        task->addedScannerArray = QList<TaskHistoryPtr>{};
        task->addedSignatureArray = QList<TaskHistoryPtr>{};
        const auto make = [](const QString &type, const QString &side) {
            return CustomFields::initWithJSON(QJsonObject{{"label", type}, {"data_type", type}, {"app_side", side}});
        };
        // Same order as the sections from position 6 on. Moving an entry in only one of the lists
        // would hand a configurator a field of another kind.
        task->customFieldArray = QList<CustomFieldsPtr>{make("Image", "2"), make("Document", "2"), make("Checkbox", "1"),
                                                        make("BarcodeVerification", "1"), make("Signature", "1"), make("Text", "1")};
        Singleton::shared().selectedTaskDetails = task;
    }
    // The singleton outlives the test, so the task is let go here rather than carried into the
    // next one.
    void TearDown() override { Singleton::shared().selectedTaskDetails.reset(); }
    // The header of the section after its configurator and the final rule, as the table makes it.
    std::unique_ptr<DetailHeaderView> header(int section, bool beforeStart = false)
    {
        std::unique_ptr<DetailHeaderView> h(DetailHeaderView::instanceFromNib());
        h->currentTask = task;
        const int index = section - fixed;
        // Custom cases take the index, while the invoice takes the section itself. Section 0 would
        // fall to the default with index -6, so callers start at 1.
        switch (sections[section]) {
        case S::notes: h->setNotesHeader(); break;
        case S::signature: h->setSignatureHeader(); break;
        case S::image: h->setImagesHeader(); break;
        case S::barcode: h->setBarcodeHeader(); break;
        case S::invoice: h->setInvoiceHeader(section); break;
        case S::customImage: h->setCustomImageHeader(index); break;
        case S::document: h->setDocumentHeader(index); break;
        case S::checkbox: h->setCheckboxHeader(index); break;
        case S::barcodeVerification: h->setBarcodeVerificationHeader(index); break;
        case S::Signature: h->setCustomSignatureHeader(index); break;
        default: h->setCustomFieldHeader(index); break;
        }
        h->updateAddButtonState(sections, section, fixed, beforeStart);
        return h;
    }
    bool shown(int section, bool beforeStart = false)
    {
        auto h = header(section, beforeStart);
        // Both signs of an open button have to agree: not hidden, and given its width of 35.
        return !h->addButton->isHidden() && h->buttonWidthConstraint == 35;
    }
    TaskPtr task;
};

TEST_F(SectionHeader, OpenSectionsFollowTheStatusAndTheStartRule)
{
    // With statuses 0 and 7 the open rows have beforeStart true, with 1 and 4 false. Status 0 also
    // needs accept 2 rather than 1, and status 1 closes once arrived is 1, though status 4 stays
    // open with it.
    const struct {
        qint64 status, accept, arrived;
        bool beforeStart, open;
    } cases[] = {
        {0, 2, 0, true, true},  {0, 2, 0, false, false}, {0, 1, 0, true, false}, {7, 0, 0, true, true},
        {7, 0, 0, false, false}, {1, 0, 0, false, true}, {1, 0, 0, true, false}, {1, 0, 1, false, false},
        {4, 0, 1, false, true}, {4, 0, 1, true, false},  {5, 0, 0, false, false}, {2, 0, 0, false, false},
    };
    for (const auto &c : cases) {
        task->jobStatus = c.status;
        task->acceptOptionalField = std::make_shared<AppOptionalFields>(QJsonObject{{"value", c.accept}});
        task->arrivedOptionalField = std::make_shared<AppOptionalFields>(QJsonObject{{"value", c.arrived}});
        EXPECT_EQ(shown(1, c.beforeStart), c.open) << "status " << c.status << " before " << c.beforeStart;
    }
}

TEST_F(SectionHeader, FinishedTasksAndEachKindsOwnRule)
{
    task->jobStatus = 2;
    EXPECT_FALSE(shown(1)) << "notes closed";
    EXPECT_EQ(header(1)->buttonWidthConstraint, 0);
    EXPECT_TRUE(shown(5)) << "the invoice arrow opens it";
    // Section 8 is read directly because its button stays visible on a finished task; what changes
    // is that mouse events pass through it.
    auto box = header(8);
    EXPECT_FALSE(box->addButton->isHidden()) << "the box shows";
    EXPECT_TRUE(box->addButton->testAttribute(Qt::WA_TransparentForMouseEvents)) << "and ignores taps";

    task->jobStatus = 1;
    EXPECT_TRUE(shown(6)) << "an image field of app side 2 keeps its button";
    EXPECT_FALSE(shown(7)) << "a document field of app side 2 loses it";
    EXPECT_FALSE(shown(9)) << "no barcodes to verify";
    // Index 3 is section 9 less the six fixed ones. A single barcode is enough to open it.
    task->customFieldArray->at(3)->barcodeArray = {std::make_shared<BarcodeVerification>(QJsonObject{{"data", "A"}})};
    EXPECT_TRUE(shown(9));
    EXPECT_FALSE(shown(11)) << "plain fields have no button";

    // A note being written takes no second one until it has text.
    task->addedNotesArray = QList<TaskHistoryPtr>{std::make_shared<TaskHistory>(QJsonObject{{"description", ""}})};
    EXPECT_FALSE(shown(1));
    task->addedNotesArray->last()->taskDescription = QStringLiteral("Gate 4");
    EXPECT_TRUE(shown(1));
}

TEST_F(SectionHeader, CheckboxesAndSignatures)
{
    // Only "false", "0" and empty text leave the box unticked here; other text ticks it, even
    // "no".
    for (const auto &[data, ticked] : {std::pair{"false", false}, {"0", false}, {"", false}, {"true", true}, {"1", true}, {"no", true}}) {
        task->customFieldArray->at(2)->data = data;
        auto h = header(8);
        EXPECT_EQ(h->isAddButtonSelected(), ticked) << data;
    }
    task->addedSignatureArray = QList<TaskHistoryPtr>{std::make_shared<TaskHistory>(QJsonObject{{"description", "s.png"}})};
    // The configurators are tested alone, without the final rule that header() applies. The view
    // is a plain pointer owned by this test, hence the delete at the end.
    auto configured = DetailHeaderView::instanceFromNib();
    configured->currentTask = task;
    configured->setSignatureHeader();
    EXPECT_TRUE(configured->addButton->isHidden()) << "the task's signature is there";
    // The same view is configured again, so the button hidden a moment ago has to come back: the
    // task's own signature does not count for the field at index 4.
    configured->setCustomSignatureHeader(4);
    EXPECT_FALSE(configured->addButton->isHidden());
    EXPECT_EQ(configured->addButtonImage, "add");
    delete configured;
}

} // namespace
} // namespace drovel
