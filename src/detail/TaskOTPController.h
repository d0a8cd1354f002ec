#pragma once
#include "state/TaskOTPControllerDelegate.h"
#include "util/WeakDelegate.h"

#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>
#include <array>

namespace drovel {

// The pop-up in which the agent types the customer's four-character code before a status step;
// "verify_task_otp" checks it and the opener hears the outcome once the pop-up has gone.
// Storyboard "Home", identifier and nib "TaskOTPController".
class TaskOTPController : public kit::ViewController, public TaskOTPScreen {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("TaskOTPController");
    static inline const QColor normalLine{0, 0, 0, int(0.15 * 255)};
    static inline const QColor activeLine{70, 149, 246};
    static inline const QColor errorLine{255, 0, 0};

    explicit TaskOTPController(QObject *parent = nullptr);
    ~TaskOTPController() override;

    QPointer<QWidget> backgroundView;
    QPointer<QWidget> outerView;
    QPointer<QLabel> headerLabel;
    QPointer<QLabel> subheaderLabel;
    // Tags 100 to 103, one character each.
    QPointer<QLineEdit> firstTextField, secondTextField, thirdTextField, fourthTextField;
    QPointer<QLabel> firstLine, secondLine, thirdLine, fourthLine;
    QPointer<QPushButton> cancelButton;
    QPointer<QPushButton> submitOTPButton;
    // The card's vertical offset from the centre; moved while the keyboard is up.
    double outerViewCenterConstant = 35;
    TaskPtr selectedJob;
    double defaultValue = 35;
    WeakDelegate<TaskOTPControllerDelegate> delegate;

    // ---- TaskOTPScreen ----
    void setSelectedJob(const TaskPtr &task) override { selectedJob = task; }
    void setOTPDelegate(TaskOTPControllerDelegate *d) override { delegate = d; }

    void keyboardWillShow(const QVariantMap &info);
    void keyboardWillHide(const QVariantMap &info);
    void setupTextFields();
    void clearOTPFields();
    void resetLineColors();
    void setupLabels();
    void setupButtons();
    void cancelAction();
    void submitAction();
    bool validateOTPFields(bool highlight);
    void highlightEmptyFields();
    void verifyTaskOTP();
    // The pop-up's side of the check's answer.
    void handleVerifyReply(bool success, const QJsonObject &reply);
    void dismissPopup(bool verified);
    // A field is about to change: the controller writes the text itself and moves on. Always false.
    bool shouldChangeCharacters(QLineEdit *field, const QString &replacement);
    void textFieldDidBeginEditing(QLineEdit *field);

    std::array<QLineEdit *, 4> fields() const;
    std::array<QLabel *, 4> lines() const;
    // The card's scale while it grows in or shrinks away.
    double backgroundScale() const { return m_scale; }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setScale(double scale);
    QLineEdit *fieldWithTag(int tag) const;
    double m_scale = 0;
};

} // namespace drovel
