#pragma once
#include "kit/media/VideoSessionPublisher.h"

#include <QUrl>

namespace kit {

// The video kit's settings for the process; the test reset restores them.
struct VideoSessionSettings {
    static VideoSessionSettings &shared();
    // https, or http on a loopback host.
    static bool isAcceptableAddress(const QUrl &address);

    QUrl serviceAddress;
    MediaAuthorization camera = MediaAuthorization::authorized;
    MediaAuthorization microphone = MediaAuthorization::authorized;
    bool camerasIgnored = false;
};

} // namespace kit
