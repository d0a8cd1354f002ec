#pragma once
#include <QTextDocument>

namespace drovel {

// A rich-text document for markup that came from outside (task descriptions): it fetches nothing.
// Images, style sheets and every other resource the markup names answer empty, whatever their
// address, so showing a description never reaches the network or the agent's files; Qt's rich text
// runs no scripts.
class SafeTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

    // How many resources the markup asked for (all refused).
    int refusedResources() const { return m_refused; }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    int m_refused = 0;
};

} // namespace drovel
