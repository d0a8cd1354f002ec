#pragma once
#include <QString>
#include <QTextCharFormat>

namespace drovel {

// A text with one style over its whole length; an empty format means no attributes.
struct StyledText {
    QString text;
    QTextCharFormat format;
};

} // namespace drovel
