#include "home/HomeBaseController.h"

namespace drovel {

void HomeBaseController::prepareListForLoading(bool, bool) {}
void HomeBaseController::setListScrollEnabled(bool) {}
void HomeBaseController::endRefreshing() {}
void HomeBaseController::hideActivityIndicator() {}
void HomeBaseController::stopLoadingShimmer() {}
void HomeBaseController::removePagingFooter() {}
void HomeBaseController::showFilteredList(const Groups &) {}
void HomeBaseController::showListState(bool) {}
HomeTasksView::TopScreen HomeBaseController::topScreen() const { return TopScreen::other; }
void HomeBaseController::closeTaskDetail(qint64) {}
void HomeBaseController::checkDetailAutoArrival(const TaskPtr &) {}
void HomeBaseController::advanceTaxiRide(const TaskPtr &, bool) {}
bool HomeBaseController::isOffersPopupOpen() const { return false; }
void HomeBaseController::setOffersPopupTasks(const Groups &) {}
void HomeBaseController::closeOffersPopup() {}
void HomeBaseController::openTaskFromList(std::optional<int>, bool, int) {}
void HomeBaseController::openTaxiTask(int, int) {}

} // namespace drovel
