/*
 * Builds a text label as the view for another participant's stream; the constructor sets the text
 * once, with a general phrase when the stream has no name.
 */
#include "kit/media/VideoSessionSubscriber.h"

#include <QLabel>

namespace kit {

VideoSessionSubscriber::VideoSessionSubscriber(VideoSessionStream stream, VideoSessionSubscriberDelegate *delegate)
    : m_stream(std::move(stream)), m_delegate(delegate)
{
    auto *placeholder = new QLabel;
    placeholder->setObjectName(QStringLiteral("subscriberPlaceholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    placeholder->setStyleSheet(QStringLiteral("background-color: rgb(28, 30, 36); color: white;"));
    const QString who = m_stream.name.isEmpty() ? QStringLiteral("The other participant") : m_stream.name;
    placeholder->setText(who + QStringLiteral(" is on the call\n(no video reaches this machine)"));
    m_view = placeholder;
}

VideoSessionSubscriber::~VideoSessionSubscriber()
{
    // The QPointer is null if a parent widget deleted the label first, and this then does nothing.
    delete m_view.data();
}

} // namespace kit
