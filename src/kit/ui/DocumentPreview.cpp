/*
 * Shows a local PDF or text file full screen and passes other kinds to the desktop through
 * Application. The file's suffix picks the route: the constructor loads the content, and loadView
 * later builds either a text box or a scrolling column of page widgets from it. The PDF document
 * reads from a device this object owns, so the device has to outlive the document.
 */
#include "kit/ui/DocumentPreview.h"

#include "kit/ui/Application.h"

#include "kit/core/LocalFiles.h"

#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace kit {

namespace {
// Enough of a text file for reading on a phone-sized screen.
constexpr qint64 maxTextBytes = 2 * 1024 * 1024;
constexpr int pageWidth = 340; // leaves room for the scroll bar on a phone-wide screen

// A page of the PDF, drawn the first time it is painted: opening a long document draws one page.
class PdfPage : public QLabel {
public:
    PdfPage(QPdfDocument *pdf, int index, QSize size, QWidget *parent) : QLabel(parent), m_pdf(pdf), m_index(index)
    {
        // The size is fixed before anything is rendered, so the scroll area knows its full height
        // while the pages are still undrawn.
        setFixedSize(size);
    }
    void draw()
    {
        // The QPointer turns null if the document is deleted before this widget, and the page then
        // stays as it is. The flag keeps later paints from rendering again.
        if (m_drawn || !m_pdf)
            return;
        m_drawn = true;
        setPixmap(QPixmap::fromImage(m_pdf->render(m_index, size())));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Runs before the base class paints, so the new pixmap already appears in this first
        // paint.
        draw();
        QLabel::paintEvent(event);
    }

private:
    QPointer<QPdfDocument> m_pdf;
    int m_index;
    bool m_drawn = false;
};
} // namespace

DocumentPreview::Kind DocumentPreview::kindOf(const QString &path)
{
    // Only the last suffix counts, in any case: "Report.PDF" is a PDF, while "notes.txt.zip" goes
    // to the desktop.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return Kind::pdf;
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("csv"))
        return Kind::text;
    return Kind::desktop;
}

bool DocumentPreview::present(ViewController *presenter, const QString &localPath)
{
    // The file itself, never a link's target.
    const QFileInfo file(localPath);
    if (localPath.isEmpty() || !presenter || !LocalFiles::exists(localPath))
        return false;
    // The path is made absolute because a file URL has no working directory to resolve a relative
    // one against.
    if (kindOf(localPath) == Kind::desktop)
        return Application::openURL(QUrl::fromLocalFile(file.absoluteFilePath()));
    presenter->present(new DocumentPreview(file.absoluteFilePath()), true);
    return true;
}

DocumentPreview::DocumentPreview(const QString &localPath, QObject *parent)
    : ViewController(parent), m_path(localPath), m_kind(kindOf(localPath))
{
    setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    setTitle(QFileInfo(localPath).fileName());
    if (m_kind == Kind::pdf) {
        m_pdf = new QPdfDocument(this);
        m_file = LocalFiles::open(localPath);
        if (m_file)
            m_pdf->load(m_file.get());
    } else if (m_kind == Kind::text) {
        // Reads at most 2 MiB, and the device closes at the end of this statement since the text
        // is kept in memory.
        if (const std::unique_ptr<QIODevice> file = LocalFiles::open(localPath))
            m_text = QString::fromUtf8(file->read(maxTextBytes));
    }
}

DocumentPreview::~DocumentPreview()
{
    // Left to QObject, the child document would be deleted only after the members, when m_file is
    // already gone. Deleting it here also removes it from the parent's children, so it is not
    // deleted twice.
    delete m_pdf; // before the file it reads from
}

int DocumentPreview::pageCount() const
{
    // A document that failed to load is not Ready and counts as 0 pages, which makes loadView show
    // its message instead.
    return m_pdf && m_pdf->status() == QPdfDocument::Status::Ready ? m_pdf->pageCount() : 0;
}

QWidget *DocumentPreview::loadView()
{
    auto *root = new QWidget;
    root->setStyleSheet(QStringLiteral("background: white;"));
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(root);
    auto *barLayout = new QHBoxLayout(bar);
    auto *name = new QLabel(title(), bar);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto *done = new QPushButton(QStringLiteral("Done"), bar);
    done->setFlat(true);
    connect(done, &QPushButton::clicked, this, [this] { dismiss(true); });
    barLayout->addWidget(name, 1);
    barLayout->addWidget(done);
    layout->addWidget(bar);

    if (m_kind == Kind::text) {
        auto *text = new QPlainTextEdit(root);
        text->setReadOnly(true);
        text->setPlainText(m_text);
        layout->addWidget(text, 1);
        return root;
    }
    auto *scroll = new QScrollArea(root);
    scroll->setWidgetResizable(true);
    auto *pages = new QWidget(scroll);
    auto *pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 8, 0, 8);
    for (int i = 0; i < pageCount(); ++i) {
        const QSizeF points = m_pdf->pagePointSize(i);
        // Scales the height to the fixed width: a page of 595 by 842 points becomes 340 by 481
        // pixels. A page without a width gets a square, which avoids dividing by zero.
        const QSize size(pageWidth, points.width() > 0 ? int(pageWidth * points.height() / points.width()) : pageWidth);
        auto *page = new PdfPage(m_pdf, i, size, pages);
        // The first page is rendered right away; the others wait for their first paint.
        if (i == 0)
            page->draw();
        pagesLayout->addWidget(page, 0, Qt::AlignHCenter);
    }
    if (pageCount() == 0)
        pagesLayout->addWidget(new QLabel(QStringLiteral("This document cannot be shown."), pages));
    pagesLayout->addStretch(1);
    scroll->setWidget(pages);
    layout->addWidget(scroll, 1);
    return root;
}

} // namespace kit
