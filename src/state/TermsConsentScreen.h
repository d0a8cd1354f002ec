#pragma once

namespace drovel {

// What the terms pop-up asks of the home screen that presented it, once the agent has accepted:
// the payout-details form when the platform wants it, else the first-run tutorial when due. The
// home screen implements it and hands itself over as the pop-up's QObject property "delegate".
class TNCVCProtocol {
public:
    virtual ~TNCVCProtocol() = default;
    virtual void presentBankDetails() = 0;
    virtual void showTutorialIfNeeded() = 0;
};

} // namespace drovel
