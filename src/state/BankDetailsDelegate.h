#pragma once

namespace drovel {

// What the payout-account screen tells the home screen that opened it when it closes: the home shows
// its first-run tutorial when due. The home hands itself over as the screen's QObject property
// "delegate".
class BankDetailsDelegate {
public:
    virtual ~BankDetailsDelegate() = default;
    virtual void bankDetailsDidClose() = 0;
};

} // namespace drovel
