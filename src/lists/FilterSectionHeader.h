#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace kit {
class ActivityIndicatorView;
class ImageView;
} // namespace kit

namespace drovel {

// The header of a section of choices in the filter sheet: title, expand marker, a "Clear" button
// shown while the section holds a choice, and a spinner while templates load. Loaded from the nib
// "FilterSectionHeader"; the sheet sets what it shows.
class FilterSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit FilterSectionHeader(QWidget *parent = nullptr);

    QPointer<QWidget> seperatorView;
    QPointer<QPushButton> clearButton;
    QPointer<QLabel> filterHeaderLabel;
    QPointer<kit::ImageView> filterHeaderIcon;
    QPointer<kit::ActivityIndicatorView> activityIndicator;

    // The marker turned by half a turn while the section is expanded.
    bool isMarkerTurned() const { return m_turned; }
    void setMarkerTurned(bool turned);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    bool m_turned = false;
};

} // namespace drovel
