#pragma once
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace drovel {

class ReasonUpdation;

// The free-text reason row: a text box whose Done bar hands the text to the pop-up.
class AddAnotherReasonCell : public QWidget {
    Q_OBJECT
public:
    explicit AddAnotherReasonCell(QWidget *parent = nullptr);

    QPointer<QPlainTextEdit> anotherReasonTextView;
    ReasonUpdation *reasonUpdation = nullptr;

    void addDoneToolbar();
    // The Done item: ends editing and hands the text over.
    void endEditingOfTextView();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace drovel
