#pragma once
#include <QWidget>

class QLabel;

namespace kit {
class ActivityIndicatorView;
}

namespace drovel {

class CellButton;

// One checklist item: its title, its tick and a spinner while a change of it is sent. It keeps no
// state of its own: the owner fills every use.
class ChecklistCell : public QWidget {
    Q_OBJECT
public:
    explicit ChecklistCell(QWidget *parent = nullptr);

    QLabel *checklistTitle = nullptr;
    CellButton *checklistButton = nullptr;
    kit::ActivityIndicatorView *activityIndicator = nullptr;

    bool takesTouches() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setTakesTouches(bool takes) { setAttribute(Qt::WA_TransparentForMouseEvents, !takes); }
};

} // namespace drovel
