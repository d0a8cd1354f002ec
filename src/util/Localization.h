#pragma once
#include <QImage>
#include <QLocale>
#include <QString>
#include <memory>

namespace kit {
class Bundle;
}

namespace drovel {

// The language the agent chose ("locale"), else the one set at launch ("appLocale"), else "en".
// Texts, display dates and the "accept-language" of requests all follow it. Any thread.
QString currentLanguageCode();
QLocale currentLocale();

// The framework's bundle (Info values, images, strings tables). One slot for the process, which the
// session state exposes as its frameworkBundle and tests may point elsewhere or empty. Main thread
// for changes.
std::shared_ptr<kit::Bundle> &frameworkBundle();
// An image of the framework's bundle by name; a null image without a bundle.
QImage bundleImage(const QString &name);

} // namespace drovel
