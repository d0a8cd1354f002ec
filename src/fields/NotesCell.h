#pragma once
#include <QWidget>
#include <optional>

class QLabel;
class QTextEdit;

namespace kit {
class ActivityIndicatorView;
}

namespace drovel {

class CellButton;
class NotesDelegate;

// The row of a note or a barcode: a title, the text, a placeholder, an action button and a spinner.
class NotesCell : public QWidget {
    Q_OBJECT
public:
    explicit NotesCell(QWidget *parent = nullptr);

    std::optional<int> sectionTag;
    QLabel *headerLabel = nullptr;
    QTextEdit *descriptionView = nullptr;
    int descriptionTag = 0;
    QLabel *placeholderLabel = nullptr;
    CellButton *actionButton = nullptr;
    kit::ActivityIndicatorView *activityIndicator = nullptr;
    NotesDelegate *delegate = nullptr;

    bool descriptionTakesTouches() const;
    void setDescriptionTakesTouches(bool takes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace drovel
