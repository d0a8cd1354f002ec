#pragma once
#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"

namespace drovel {

// The required checks behind the red marker of a section header, for the open task. Stateless.
class DetailHeaderUtilities {
public:
    bool notesMissing() const;
    bool signatureMissing() const;
    bool imagesMissing() const;
    bool barcodesMissing() const;
    // True when the custom field is required and not validly filled.
    bool customFieldMissing(DETAIL_SECTION kind, int index) const;
};

} // namespace drovel
