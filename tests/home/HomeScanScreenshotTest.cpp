/*
 * Scans a task of the demo agent's generated day, checks the success alert and saves a picture of
 * the window with the alert over the home screen.
 */
#include "HomeMenuTest.h"

#include "SimDayGenerator.h"

#include "util/Texts.h"

#include "kit/ui/AlertController.h"
#include "kit/ui/Screenshot.h"

#include <QDate>
#include <QJsonArray>

using namespace drovel;
using namespace drovel::test;

namespace {

class HomeScanScreenshot : public HomeMenuFixture {
protected:
    void SetUp() override
    {
        // Must come before the base set-up, which stores the token and loads the day with it.
        accessToken = QStringLiteral("demo-access-token");
        HomeMenuFixture::SetUp();
    }
};

// A barcode of the demo agent's generated day, assigned: the answer over the home screen.
TEST_F(HomeScanScreenshot, AssignedAlertOverTheDay)
{
    const QJsonObject task = sim::generateDay(QDate::currentDate()).tasks.first().toArray().first().toObject();
    home->barcodeScanned(task.value("order_id").toString(), {});
    ASSERT_TRUE(waitForRequest("scan_tasks"));
    settle(1);
    auto *alert = qobject_cast<kit::AlertController *>(presented());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Task assigned successfully");
    EXPECT_EQ(alert->message(), anotherCodeText());

    // The variable chooses the folder; otherwise the picture goes to the test's home.
    const QString dir = qEnvironmentVariableIsSet("DROVEL_SCREENSHOTS") ? qEnvironmentVariable("DROVEL_SCREENSHOTS") : testHome();
    EXPECT_TRUE(kit::Screenshot::save(kit::Screenshot::grab(&window), dir + QStringLiteral("/home-scan-assigned.png")));
}

} // namespace
