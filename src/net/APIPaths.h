#pragma once
#include <QList>
#include <QString>

// Every platform path the system sends, once. Each is appended directly to the base address.
namespace drovel::api {

// Sign-in, session and languages
inline const QString fleetLoginViaSdk = QStringLiteral("v2/fleetLoginViaSdk");
inline const QString fleetAccessTokenLogin = QStringLiteral("fleet_access_token_login");
inline const QString fleetForgotPasswordFromEmail = QStringLiteral("fleet_forgot_password_from_email");
inline const QString usersForgotPasswordFromEmail = QStringLiteral("users_forgot_password_from_email");
inline const QString fleetLogout = QStringLiteral("fleet_logout");
inline const QString changeFleetStatus = QStringLiteral("change_fleet_status");
inline const QString getAppTranslations = QStringLiteral("ostrel/get_app_translations");
inline const QString getLanguages = QStringLiteral("ostrel/get_languages");

// Task lists, task creation and the home screen
inline const QString viewTasksForDate = QStringLiteral("view_tasks_for_date");
inline const QString viewTasks = QStringLiteral("view_tasks");
inline const QString viewTaskViaId = QStringLiteral("view_task_via_id");
inline const QString getNewTasks = QStringLiteral("get_new_tasks");
inline const QString getFreelancerJobs = QStringLiteral("get_freelancer_jobs");
inline const QString declineFreelancerJob = QStringLiteral("decline_freelancer_job");
inline const QString scanTasks = QStringLiteral("scan_tasks");
inline const QString getFleetHistory = QStringLiteral("get_fleet_history");
inline const QString heatMap = QStringLiteral("fleet/heat_map");
inline const QString getTemplates = QStringLiteral("get_templates");
inline const QString fleetCreateMultipleTasks = QStringLiteral("fleet_create_multiple_tasks");
inline const QString editTask = QStringLiteral("fleet/edit_task");
inline const QString compareFaceImage = QStringLiteral("compare_face_image");
inline const QString addFaceCompareAttempts = QStringLiteral("add_face_compare_attempts");
inline const QString getSupportEmail = QStringLiteral("get_support_email");

// Task status and task detail
inline const QString changeJobStatus = QStringLiteral("change_job_status");
inline const QString fleetChangeJobStatus = QStringLiteral("fleet/change_job_status");
inline const QString verifyTaskOtp = QStringLiteral("verify_task_otp");
inline const QString getExtras = QStringLiteral("get_extras");
inline const QString fetchFleetJobReport = QStringLiteral("fetch_fleet_job_report");
inline const QString exportTaskPdf = QStringLiteral("fleet/export_task_pdf");
inline const QString getRelatedTasksFleet = QStringLiteral("get_related_tasks_fleet");
inline const QString deleteTaskDetail = QStringLiteral("delete_task_detail");
inline const QString updateTbCustomField = QStringLiteral("update_tb_custom_field");
inline const QString masking = QStringLiteral("masking");
inline const QString generateFleetToCustomerOpentokSession = QStringLiteral("generate_fleet_to_customer_opentok_session");

// Sign-up, verification and profile
inline const QString fleetSignup = QStringLiteral("fleet_signup");
inline const QString verifyFleetSignupOtp = QStringLiteral("verify_fleet_signup_otp");
inline const QString resendSignupOtp = QStringLiteral("resend_signup_otp");
inline const QString submitSignupTemplate = QStringLiteral("submit_signup_template");
inline const QString getTeamsTagsOnsignup = QStringLiteral("get_teams_tags_onsignup");
inline const QString acknowledgeSignupVerification = QStringLiteral("acknowledge_signup_verification");
inline const QString updateFleetConsent = QStringLiteral("update_fleet_consent");
inline const QString insertCheckrFleet = QStringLiteral("insert_checkr_fleet");
inline const QString viewSignupFleet = QStringLiteral("view_signup_fleet");
inline const QString editProfileInformation2 = QStringLiteral("edit_profile_information2");
inline const QString setNotificationTone = QStringLiteral("set_notification_tone");
inline const QString submitFleetRight = QStringLiteral("submit_fleet_right");

// Earnings, wallet and payouts
inline const QString fetchFleetWeeklyJobReport = QStringLiteral("fetch_fleet_weekly_job_report");
inline const QString getIncentiveFleetReport = QStringLiteral("incentive/getIncentiveFleetReport");
inline const QString addRatings = QStringLiteral("add_ratings");
inline const QString agentWallet = QStringLiteral("fleet/agentWallet");
inline const QString getPaytmDetails = QStringLiteral("fleet/get_paytm_details");
inline const QString getPaytmTransactionLogs = QStringLiteral("fleet/get_paytm_transaction_logs");
inline const QString registerPaytmAccount = QStringLiteral("fleet/register_paytm_account");
inline const QString deletePaytmAccount = QStringLiteral("fleet/delete_paytm_account");
inline const QString getStripeDetailsFleet = QStringLiteral("get_stripe_details_fleet");
inline const QString registerStripeAccount = QStringLiteral("register_stripe_account");
inline const QString updateStripeDetailsFleet = QStringLiteral("update_stripe_details_fleet");
inline const QString deleteStripeAccount = QStringLiteral("delete_stripe_account");
inline const QString readTransferHistoryFleet = QStringLiteral("stripe_connect/read_transfer_history_fleet");

// Availability, notifications and calls
inline const QString getWeekAvailablilty = QStringLiteral("get_week_availablilty");
inline const QString setDayAvailablilty = QStringLiteral("set_day_availablilty");
inline const QString getFleetCapacity = QStringLiteral("get_fleet_capacity");
inline const QString viewAllPushNotifications = QStringLiteral("view_all_push_notifications");
inline const QString clearNotifications = QStringLiteral("clear_notifications");
inline const QString getCallLogData = QStringLiteral("get_call_log_data");
inline const QString changeOpentokStatus = QStringLiteral("change_opentok_status");

// Sent by other roads only
inline const QString updateOfflineData = QStringLiteral("update_offline_data");
inline const QString updateCustomFields = QStringLiteral("update_custom_fields");
inline const QString addTaskDetails = QStringLiteral("add_task_details");
inline const QString updateFleetLocation = QStringLiteral("update_fleet_location");
inline const QString updateStripeDocsFleet = QStringLiteral("update_stripe_docs_fleet");

// How a request leaves the system.
enum class Road {
    sendRequest,           // the request operation
    sendJSONRequest,       // the request builder, called directly
    postFormData,          // an asynchronous multipart form of text fields
    multipartSync,         // the offline sync's blocking multipart (or JSON-mode) uploads
    uploadFileMultipart,   // an asynchronous form with a document file
    uploadImageMultipart,  // an asynchronous form with a photo
    updateOfflineData,     // the blocking offline data upload
};

struct Route {
    QString path;
    QString method;
    Road road;
};

// Every road of every path; a path sent by several roads appears once per road.
const QList<Route> &catalogue();

// The paths a sign-in is sent on: a session's end does not cancel them. Only the sign-in's own
// sending marks its request as starting a session (Ask::startingSession); a refresh of the token
// sent on one belongs to the session it was sent in.
inline const QStringList sessionStarts{fleetLoginViaSdk, fleetAccessTokenLogin, fleetSignup};

} // namespace drovel::api
