#pragma once
#include "kit/ui/ViewController.h"

#include <QIODevice>
#include <QString>
#include <memory>

class QPdfDocument;

namespace kit {

// A full-screen look at a local file with a Done button: the pages of a PDF, the text of a text or
// CSV file. Anything else is handed to the desktop's own viewer. Only files on this device are
// shown: a remote address is refused.
class DocumentPreview : public ViewController {
    Q_OBJECT
public:
    enum class Kind { pdf, text, desktop };
    static Kind kindOf(const QString &path);

    // Presents the preview over the presenter, or opens the file on the desktop; false for a path
    // that is not an existing local file, or one the desktop would not open.
    static bool present(ViewController *presenter, const QString &localPath);

    explicit DocumentPreview(const QString &localPath, QObject *parent = nullptr);
    ~DocumentPreview() override;

    const QString &path() const { return m_path; }
    Kind kind() const { return m_kind; }
    // Pages of a PDF that could be read; 0 otherwise.
    int pageCount() const;
    // The shown text of a text file.
    QString text() const { return m_text; }

protected:
    QWidget *loadView() override;

private:
    QString m_path;
    Kind m_kind;
    QString m_text;
    QPdfDocument *m_pdf = nullptr;
    std::unique_ptr<QIODevice> m_file; // what the PDF reads from
};

} // namespace kit
