#pragma once

namespace drovel {

// What the ride sheet asks of the ride screen; the sheet owns no ride logic.
class TaxiViewDelegate {
public:
    virtual ~TaxiViewDelegate() = default;
    virtual void toggleDetailView() = 0;
    virtual void directionAction() = 0;
    // The call button's tag: section × 10 + row of its cell.
    virtual void callCustomer(int tag) = 0;
    virtual void messageCustomer() = 0;
    // The sheet obtained a customer video session and put it into the ride model.
    virtual void startVideoCall() = 0;
    virtual void gotoAddressController() = 0;
};

} // namespace drovel
