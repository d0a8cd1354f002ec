#include "wallet/Scenes.h"

#include "wallet/AgentWalletCells.h"
#include "wallet/AgentWalletController.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::wallet {

void registerScenes()
{
    const QString home = QStringLiteral("Home");
    kit::Storyboard::registerScene<AgentWalletController>(home, AgentWalletController::identifier);
    kit::Nib::registerNib<AgentWalletTransactionCell>(QStringLiteral("AgentWalletTransactionCell"));
    kit::Nib::registerNib<DebitAndCreditTypeTransactionCell>(DebitAndCreditTypeTransactionCell::identifier);
}

} // namespace drovel::wallet
