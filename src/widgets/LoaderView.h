#pragma once
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace kit {
class ActivityIndicatorView;
}

namespace drovel {

// A loading text with a spinner, placed from the screen's size. Loaded from the nib "LoaderView"; the
// owner starts the spinner.
class LoaderView : public QWidget {
    Q_OBJECT
public:
    explicit LoaderView(QWidget *parent = nullptr);

    QPointer<QLabel> loaderText;
    QPointer<kit::ActivityIndicatorView> activityIndicator;

    // The spinner's centre in points, from the main screen's bounds.
    QPointF spinnerCenter() const { return m_spinnerCenter; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();

    QPointF m_spinnerCenter;
};

} // namespace drovel
