#include "detail/JobDescriptionCell.h"

#include "detail/SafeTextDocument.h"

#include "kit/ui/View.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace drovel {

JobDescriptionCell::JobDescriptionCell(QWidget *parent)
    : QWidget(parent), detailLabel(new QTextBrowser), document(new SafeTextDocument(this)), imageCollectionView(new QWidget)
{
    setFixedHeight(96);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(48, 4, 16, 4);
    detailLabel->setDocument(document);
    detailLabel->setOpenLinks(false);
    detailLabel->setOpenExternalLinks(false);
    detailLabel->setFrameStyle(QFrame::NoFrame);
    detailLabel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    imageCollectionView->setFixedHeight(50);
    column->addWidget(detailLabel, 1);
    column->addWidget(imageCollectionView);
}

void JobDescriptionCell::setPlainText(const QString &text)
{
    document->setPlainText(text);
}

void JobDescriptionCell::setRichText(const QString &html)
{
    document->setHtml(html);
}

} // namespace drovel
