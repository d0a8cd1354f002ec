#pragma once
#include "availability/AvailabilityModel.h"

#include "kit/ui/CollectionView.h"
#include "kit/ui/ScrollTracking.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

namespace kit {
class ViewController;
}

namespace drovel {

// What the week grid asks of the screen holding it.
class AvailabilityDelegate {
public:
    virtual ~AvailabilityDelegate() = default;
    virtual void openEditSchedule(const QString &selectedDate, bool available, int dayIndex) = 0;
    // The screen itself, whose navigation stack the grid's back button pops.
    virtual kit::ViewController *availabilityScreen() = 0;
};

// The loaded days as a grid: days across, hours down, four quarter-hour dots a cell. The day row
// and the grid move sideways together, the hour column and the grid up and down together.
class AvailabilityView : public QWidget,
                         public kit::CollectionViewDataSource,
                         public kit::CollectionViewDelegate,
                         public kit::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit AvailabilityView(QWidget *parent = nullptr);

    QPointer<QPushButton> backButton;
    // The grid's width, set by the screen to the cell width times the days.
    double availabilityWidthConstraint = 0;
    QPointer<QScrollArea> availabilityScrollView;
    QPointer<kit::CollectionView> timeCollectionView;
    QPointer<kit::CollectionView> dayCollectionView;
    QPointer<kit::CollectionView> availabilityCollectionView;
    AvailabilityModel model;
    int maximumDays = 7;
    int maximumTimeSlots = 24;
    double dayCellWidth;
    double dayCellHeight = 56;
    double timeCellWidth = 60;
    double timeCellHeight = 55;
    double availabilityCellWidth;
    double availabilityCellHeight = 55;
    int currentScrollingView = 0;
    int numberOfDots = 4;

    void setDelegate(AvailabilityDelegate *delegate);
    AvailabilityDelegate *delegate() const;
    // Places the grid at availabilityWidthConstraint.
    void applyWidthConstraint();

    virtual void setUpCollectionViews();
    virtual void backAction();
    virtual void syncScrollOffsets(QAbstractScrollArea *scrollView);
    virtual void lockOtherScrollViews(QAbstractScrollArea *scrollView);
    virtual void unlockOtherScrollViews(QAbstractScrollArea *scrollView);

    int numberOfItems(kit::CollectionView &collection, int section) override;
    QWidget *cellForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    QSize sizeForItem(kit::CollectionView &collection, const kit::IndexPath &path) override;
    void didSelectItem(kit::CollectionView &collection, const kit::IndexPath &path) override;

    void scrollViewDidScroll(QAbstractScrollArea *scrollView) override;
    void scrollViewWillBeginDragging(QAbstractScrollArea *scrollView) override;
    void scrollViewWillBeginDecelerating(QAbstractScrollArea *scrollView) override;
    void scrollViewDidEndDragging(QAbstractScrollArea *scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(QAbstractScrollArea *scrollView) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QAbstractScrollArea *> viewsHeldStill(QAbstractScrollArea *moved) const;
    void showGridColumnsInView();

    AvailabilityDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateScreen;
};

} // namespace drovel
