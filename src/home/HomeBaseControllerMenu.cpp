#include "home/HomeBaseController.h"

namespace drovel {

void HomeBaseController::backAction() {}
void HomeBaseController::hideTopWarning() {}
void HomeBaseController::toggleListSheet() {}

} // namespace drovel
