#include "net/APIPaths.h"

namespace drovel::api {

const QList<Route> &catalogue()
{
    static const QList<Route> routes = [] {
        QList<Route> r;
        const QString post = QStringLiteral("POST");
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
        r.append({getAppTranslations, QStringLiteral("GET"), Road::sendRequest});
        r.append({getLanguages, QStringLiteral("GET"), Road::sendRequest});

        r.append({updateOfflineData, post, Road::updateOfflineData});
        r.append({updateCustomFields, post, Road::sendJSONRequest});
        r.append({updateCustomFields, post, Road::postFormData});
        r.append({updateCustomFields, post, Road::multipartSync});
        r.append({addTaskDetails, post, Road::postFormData});
        r.append({addTaskDetails, post, Road::multipartSync});
        r.append({deleteTaskDetail, post, Road::sendJSONRequest});
        r.append({deleteTaskDetail, post, Road::multipartSync});
        r.append({updateFleetLocation, post, Road::sendJSONRequest});
        r.append({changeJobStatus, post, Road::sendJSONRequest});
        r.append({editProfileInformation2, post, Road::uploadImageMultipart});
        r.append({updateStripeDocsFleet, post, Road::uploadFileMultipart});
        return r;
    }();
    return routes;
}

} // namespace drovel::api
