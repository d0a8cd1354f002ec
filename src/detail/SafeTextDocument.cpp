/*
 * Refuses every resource the document asks for and counts the refusals.
 */
#include "detail/SafeTextDocument.h"

#include <QVariant>

namespace drovel {

QVariant SafeTextDocument::loadResource(int type, const QUrl &name)
{
    Q_UNUSED(type);
    Q_UNUSED(name);
    ++m_refused;
    return {};
}

} // namespace drovel
