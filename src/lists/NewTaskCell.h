#pragma once
#include "widgets/TimerButton.h"

#include "kit/ui/IndexPath.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>

namespace drovel {

class TasksAssignedToDate;
using TaskPtr = std::shared_ptr<TasksAssignedToDate>;

// Told when an offer's countdown has run out, with the offer's job id.
class NewTaskCellDelegate {
public:
    virtual ~NewTaskCellDelegate() = default;
    virtual void onOfferCountdownFinished(const QString &jobId) = 0;
};

// One task of an offer, as a card: the cards of an offer stack into one joined card (a dot and a
// dotted connector link them, rounded corners at the ends), and the last card carries the accept
// area with its countdown and the decline button. Loaded from the nib "NewTaskCell".
class NewTaskCell : public QWidget, public TimerDelegate {
    Q_OBJECT
public:
    explicit NewTaskCell(QWidget *parent = nullptr);
    ~NewTaskCell() override;

    QPointer<QWidget> dot;
    QPointer<QLabel> firstLine;
    QPointer<QLabel> secondLine;
    QPointer<QWidget> patternLine;
    QPointer<QPushButton> declineButton;
    QPointer<QWidget> accept;
    QPointer<QWidget> cardView;
    QPointer<QWidget> seperatorLine;
    QPointer<QLabel> metadataLabel;
    QPointer<QWidget> metaDataBottomLine;
    QPointer<QLabel> distanceFromCurrentLoc;
    QPointer<QWidget> bottomLineView;
    QPointer<QLabel> moreJobLabel;
    int bottomConstraint = 0;
    int firstLineLabelLeading = 16;
    static constexpr int bottomConstant = 64;
    NewTaskCellDelegate *delegate = nullptr;
    QPointer<TimerButton> timerButton;
    // The offer's index in its list, which the accept and decline signals carry.
    int tag = 0;

    // Where the accept area sits: as laid out, mirrored for right-to-left, or moved to the
    // card's middle when there is no decline button.
    enum class AcceptPlacement { laidOut, mirrored, centred };
    AcceptPlacement acceptPlacement() const { return m_placement; }
    double topRadius() const { return m_topRadius; }
    double bottomRadius() const { return m_bottomRadius; }
    QColor dotFill() const { return m_dotFill; }
    QColor dotBorder() const { return m_dotBorder; }

    virtual void applyTaskViewStyle();
    virtual void configureDot(const kit::IndexPath &path, const QList<QList<TaskPtr>> &groups);
    virtual void roundCardCorners(const kit::IndexPath &path, const QList<QList<TaskPtr>> &groups);
    virtual void configureActions(const kit::IndexPath &path, const QList<QList<TaskPtr>> &groups, bool isPool);
    virtual void showActionControls(bool hidden, bool isPool);
    virtual void setUpTimerButton(const QString &acceptTitle, const QString &declineTitle, int seconds,
                                  const QString &jobId);
    virtual void stopCountdown();

    void timerFinished(const QString &jobId) override;

    // The two titles of the controls, by the task's accept_button and whether it is a pool task.
    static std::pair<QString, QString> actionTitles(std::optional<qint64> acceptButton, bool isPool);
    // Seconds left on the offer: none when it has no time limit, at least 1 once it has run out.
    static int countdownSeconds(const TasksAssignedToDate &task);
    // " 12.35 KM Away" or " 7.67 Miles Away": kilometres (or miles) rounded half away from zero
    // to two decimals.
    static QString distanceText(double metres, bool inKilometres);
    // Rounds half away from zero to two decimals, on the number's decimal digits (12.345 gives 12.35).
    static double roundedToHundredths(double value);

    // The height the card needs for its texts and controls.
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

Q_SIGNALS:
    void acceptTapped(int tag);
    void declineTapped(int tag);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void awakeFromNib();
    void layOut();

    AcceptPlacement m_placement = AcceptPlacement::laidOut;
    // Unmasked until roundCardCorners: the pool's cards keep square corners.
    double m_topRadius = 0;
    double m_bottomRadius = 0;
    QColor m_dotFill;
    QColor m_dotBorder;
    bool m_taskView = false;
};

} // namespace drovel
