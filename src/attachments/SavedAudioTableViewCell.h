#pragma once
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace drovel {

class ImageTableDelegate;

// The row of an audio field's stored recordings.
class SavedAudioTableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit SavedAudioTableViewCell(QWidget *parent = nullptr);

    std::optional<int> sectionNo;
    ImageTableDelegate *delegate = nullptr;
    QLabel *title = nullptr;
    QPushButton *deleteButton = nullptr;
};

} // namespace drovel
