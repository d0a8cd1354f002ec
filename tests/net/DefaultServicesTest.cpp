#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "widgets/ErrorView.h"

#include "kit/core/Dispatch.h"

#include <gtest/gtest.h>

// Replies that fail outside a screen's own handling reach the session's message banner.
TEST(NetworkingHelperServices, ErrorsGoToTheSessionBannerByDefault)
{
    ASSERT_TRUE(drovel::NetworkingHelper::services().showErrorMessage);
    ASSERT_TRUE(drovel::NetworkingHelper::services().openQueuedPush);
    drovel::NetworkingHelper::services().showErrorMessage(QStringLiteral("Sync failed"), drovel::ERROR_TYPE::error);
    kit::Dispatch::drainMain();
    ASSERT_TRUE(drovel::Singleton::shared().errorMessageView);
    drovel::NetworkingHelper::services().openQueuedPush(); // an empty queue: nothing to present, no crash
}
