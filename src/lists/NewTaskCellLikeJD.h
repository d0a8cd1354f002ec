#pragma once
#include <QWidget>

namespace drovel {

// A plain row cell the offer pop-up registers beside its card; no row is drawn with it.
class NewTaskCellLikeJD : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace drovel
