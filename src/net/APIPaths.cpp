/*
 * Builds the table that pairs each platform path with its HTTP method and the road it is sent by.
 * The table is put together in three steps: the POST paths of the ordinary request operation, the
 * two GET paths, and then the POST paths that take another road. A path may appear in more than
 * one step, so a search by path alone can match several routes.
 */
#include "net/APIPaths.h"
#include "util/HttpMethods.h"

namespace drovel::api {

// The lambda runs once, on the first call, and later calls return the same list, so a reference to
// it stays valid until the program's static objects are destroyed.
const QList<Route> &catalogue()
{
    static const QList<Route> routes = [] {
        QList<Route> r;
        const QString post = http::post;
        // Pointers keep the loop from copying the strings; each path is copied once, into its
        // Route. A path added here gets the POST method and the sendRequest road.
        for (const QString *path : {
                 &fleetLoginViaSdk, &fleetAccessTokenLogin, &fleetForgotPasswordFromEmail,
                 &usersForgotPasswordFromEmail, &fleetLogout, &changeFleetStatus,
                 &viewTasksForDate, &viewTasks, &viewTaskViaId, &getNewTasks, &getFreelancerJobs,
                 &declineFreelancerJob, &scanTasks, &getFleetHistory, &heatMap, &getTemplates,
                 &fleetCreateMultipleTasks, &editTask, &compareFaceImage, &addFaceCompareAttempts, &getSupportEmail,
                 &changeJobStatus, &fleetChangeJobStatus, &verifyTaskOtp, &getExtras, &fetchFleetJobReport,
                 &exportTaskPdf, &getRelatedTasksFleet, &deleteTaskDetail, &updateTbCustomField, &masking,
                 &generateFleetToCustomerOpentokSession,
                 &fleetSignup, &verifyFleetSignupOtp, &resendSignupOtp, &submitSignupTemplate, &getTeamsTagsOnsignup,
                 &acknowledgeSignupVerification, &updateFleetConsent, &insertCheckrFleet, &viewSignupFleet,
                 &editProfileInformation2, &setNotificationTone, &submitFleetRight,
                 &fetchFleetWeeklyJobReport, &getIncentiveFleetReport, &addRatings, &agentWallet, &getPaytmDetails,
                 &getPaytmTransactionLogs, &registerPaytmAccount, &deletePaytmAccount, &getStripeDetailsFleet,
                 &registerStripeAccount, &updateStripeDetailsFleet, &deleteStripeAccount, &readTransferHistoryFleet,
                 &getWeekAvailablilty, &setDayAvailablilty, &getFleetCapacity, &viewAllPushNotifications,
                 &clearNotifications, &getCallLogData, &changeOpentokStatus})
            r.append({*path, post, Road::sendRequest});
        r.append({getAppTranslations, http::get, Road::sendRequest});
        r.append({getLanguages, http::get, Road::sendRequest});

        // Each pair adds a route and replaces none. deleteTaskDetail, for example, stands in the
        // list above and twice here, which gives it three routes.
        const std::pair<const QString *, Road> otherRoads[] = {
            {&updateOfflineData, Road::updateOfflineData},
            {&updateCustomFields, Road::sendJSONRequest},
            {&updateCustomFields, Road::postFormData},
            {&updateCustomFields, Road::multipartSync},
            {&addTaskDetails, Road::postFormData},
            {&addTaskDetails, Road::multipartSync},
            {&deleteTaskDetail, Road::sendJSONRequest},
            {&deleteTaskDetail, Road::multipartSync},
            {&updateFleetLocation, Road::sendJSONRequest},
            {&changeJobStatus, Road::sendJSONRequest},
            {&editProfileInformation2, Road::uploadImageMultipart},
            {&updateStripeDocsFleet, Road::uploadFileMultipart},
        };
        // The method is fixed to POST here, so a path with another method needs its own append, as
        // the two GET paths have.
        for (const auto &[path, road] : otherRoads)
            r.append({*path, post, road});
        return r;
    }();
    return routes;
}

} // namespace drovel::api
