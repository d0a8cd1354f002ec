#pragma once
#include "kit/ui/CollectionView.h"
#include "kit/ui/ImageView.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace drovel {

class CellButton;

// A cell button that takes whatever size its owner lays it out at.
CellButton *freelySized(CellButton *button);

// One quarter-hour slot of the edited day: its colour, a tick when available, and for a busy run
// a lock on its first slot and strips joining the run into one bar.
class availbilityCollectionCell : public QWidget {
    Q_OBJECT
public:
    explicit availbilityCollectionCell(QWidget *parent = nullptr);
    QPointer<QWidget> statusView;
    QPointer<kit::ImageView> centerImageView;
    QPointer<kit::ImageView> lock;
    QPointer<QWidget> topMarginView;
    QPointer<QWidget> bottomMarginView;

    // A slot at either end of the day has no neighbour there, which counts as not busy.
    void configure(int status, bool slotAboveBusy, bool slotBelowBusy);
    // The bundle image the centre shows, "" when hidden.
    QString centerImageName() const;
    void showCenterImage(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class UnavailableDelegate {
public:
    virtual ~UnavailableDelegate() = default;
    virtual void unavailableMarkTapped() = 0;
};

// Covers the slot column while the day is unavailable: a message pointing at the switch (a day
// blocked on the platform) or one asking to confirm below (a day switched off here).
class UnavailableMarkView : public QWidget {
    Q_OBJECT
public:
    explicit UnavailableMarkView(QWidget *parent = nullptr);
    UnavailableDelegate *delegate = nullptr;
    QPointer<QLabel> topLabel;
    QPointer<kit::ImageView> topArrow;
    QPointer<QLabel> bottomLabel;
    void backgroundTouch();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class ArrowButtonDelegate {
public:
    virtual ~ArrowButtonDelegate() = default;
    virtual void arrowButtonTapped() = 0;
};

// The editor's bottom bar that opens the copy-and-repeat sheet.
class ArrowBottomView : public QWidget {
    Q_OBJECT
public:
    explicit ArrowBottomView(QWidget *parent = nullptr);
    QPointer<QPushButton> arrowButton;
    ArrowButtonDelegate *delegate = nullptr;
    void arrowAction();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class SaveCancelDelegate {
public:
    virtual ~SaveCancelDelegate() = default;
    virtual void saveTapped() = 0;
    virtual void cancelTapped() = 0;
};

// "Reset" and "Save", shown while something is pending.
class SaveCancelButton : public QWidget {
    Q_OBJECT
public:
    explicit SaveCancelButton(QWidget *parent = nullptr);
    static QColor cancelColor() { return QColor(141, 141, 141); }
    static QColor saveColor();
    SaveCancelDelegate *delegate = nullptr;
    QPointer<QPushButton> saveButton;
    QPointer<QPushButton> cancelButton;
    void saveAction();
    void cancelAction();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// One day of the copy sheet's grid: a round check box with the weekday above its date.
class CopyRepeatCell : public QWidget {
    Q_OBJECT
public:
    static constexpr double repeatCellHeight = 55;
    static QColor normalColor() { return QColor(178, 178, 178); }
    static QColor selectedColor();
    explicit CopyRepeatCell(QWidget *parent = nullptr);
    QPointer<CellButton> checkbox;
    QPointer<QLabel> dateLabel;
    // Border of the check box and colour of the date.
    void setLook(const QColor &color);
    void checkboxAction() {}

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class CopyRepeatDelegate {
public:
    virtual ~CopyRepeatDelegate() = default;
    virtual void copyRepeatCloseTapped() = 0;
    virtual void copyRepeatDoneTapped() = 0;
    virtual void copyRepeatSelectionChanged() = 0;
};

// The copy-and-repeat sheet: further days to copy the edited day to, once or every week. It keeps
// a working selection while open and the committed one after "Done".
class CopyRepeatView : public QWidget {
    Q_OBJECT
public:
    explicit CopyRepeatView(QWidget *parent = nullptr);
    double popupHeightConstraint = 380;
    QPointer<QWidget> popupView;
    QPointer<QPushButton> doneButton;
    QPointer<QPushButton> closeButton;
    QPointer<QLabel> descriptionLabel;
    QPointer<CellButton> forever;
    QPointer<CellButton> onlyOnce;
    QPointer<QLabel> frequencyLabel;
    QPointer<QLabel> repeatLabel;
    QPointer<kit::CollectionView> copyCollectionView;
    double popupLeading = 14;
    double popupTrailing = 14;
    CopyRepeatDelegate *delegate = nullptr;
    QList<int> selectedWeekdays;
    QList<int> finalSelectedDays;
    bool lastStateOfForeverButton = false;

    void restoreSelection();
    void updatePopupMargins();
    void clearSelection();
    void updateFrequencyButtons();
    void doneAction();
    void closeAction();
    void sevenDaysAction();
    void foreverAction();
    // Places the popup at popupHeightConstraint and its margins.
    void layoutPopup();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void frequencyTapped(const QString &event);
};

} // namespace drovel
