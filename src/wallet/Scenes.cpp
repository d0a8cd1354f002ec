/*
 * Ties the wallet's screen and cell classes to string identifiers, so that other code can create
 * them by name without including their headers. Screens are registered under a storyboard name
 * plus an identifier, cells under an identifier alone. Registration has to come before the first
 * lookup: the transaction history, for example, asks the "Home" storyboard for the bank details
 * screen by string.
 */
#include "wallet/Scenes.h"

#include "wallet/AgentWalletCells.h"
#include "wallet/AgentWalletController.h"
#include "wallet/BankDetails.h"
#include "wallet/CountryCurrencyCell.h"
#include "wallet/PaymentTypeViewController.h"
#include "wallet/PayoutForms.h"
#include "wallet/SelectionPatymMeathTableViewCell.h"
#include "wallet/TransactionCell.h"
#include "wallet/TransactionHistory.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::wallet {

void registerScenes()
{
    // A lookup has to use this same storyboard name, as the screens below are all filed under it.
    const QString home = QStringLiteral("Home");
    kit::Storyboard::registerScene<AgentWalletController>(home, AgentWalletController::identifier);
    kit::Storyboard::registerScene<TransactionHistory>(home, TransactionHistory::identifier);
    kit::Storyboard::registerScene<BankDetails>(home, BankDetails::identifier);
    kit::Nib::registerNib<CountryCurrencyCell>(CountryCurrencyCell::identifier);
    kit::Storyboard::registerScene<PaymentTypeViewController>(home, PaymentTypeViewController::identifier);
    kit::Storyboard::registerScene<BankDetailViewController>(home, BankDetailViewController::identifier);
    kit::Storyboard::registerScene<PaytmDetailViewController>(home, PaytmDetailViewController::identifier);
    kit::Storyboard::registerScene<UPIDETAILVC>(home, UPIDETAILVC::identifier);
    kit::Nib::registerNib<SelectionPatymMeathTableViewCell>(SelectionPatymMeathTableViewCell::identifier);
    kit::Nib::registerNib<PaytmDetailTableViewCell>(PaytmDetailTableViewCell::identifier);
    kit::Nib::registerNib<TransactionCell>(TransactionCell::identifier);
    // This identifier is written out instead of taken from the class, so a rename must be repeated
    // here by hand.
    kit::Nib::registerNib<AgentWalletTransactionCell>(QStringLiteral("AgentWalletTransactionCell"));
    kit::Nib::registerNib<DebitAndCreditTypeTransactionCell>(DebitAndCreditTypeTransactionCell::identifier);
}

} // namespace drovel::wallet
