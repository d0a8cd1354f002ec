#pragma once
#include <QPointer>
#include <QWidget>

class QLabel;

namespace drovel {

// A row of the list picker: one label that wraps over as many lines as its text needs. Loaded from
// the nib "TemplateTableViewCell".
class TemplateTableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit TemplateTableViewCell(QWidget *parent = nullptr);

    QPointer<QLabel> templateLabel;

    // The row's height at this width for this text.
    static int heightFor(const QString &text, int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
};

} // namespace drovel
