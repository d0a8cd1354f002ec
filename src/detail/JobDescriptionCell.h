#pragma once
#include <QWidget>

class QTextBrowser;

namespace drovel {

class JobDescriptionDelegate;
class SafeTextDocument;

// The task's description (plain or rich text that loads nothing) and its reference images.
class JobDescriptionCell : public QWidget {
    Q_OBJECT
public:
    explicit JobDescriptionCell(QWidget *parent = nullptr);

    QTextBrowser *detailLabel = nullptr;
    SafeTextDocument *document = nullptr;
    QWidget *imageCollectionView = nullptr;
    double bottomConstraint = 20;
    JobDescriptionDelegate *delegate = nullptr;

    void setPlainText(const QString &text);
    void setRichText(const QString &html);
};

} // namespace drovel
