#pragma once
#include <QUrl>

namespace drovel {

// What the voice-note recorder row tells its owner about the field at the section index.
class SaveAudioDelegate {
public:
    virtual ~SaveAudioDelegate() = default;
    virtual void audioRecordingDiscarded(int sectionIndex) = 0;
    virtual void audioRecordingSaved(const QUrl &fileURL, int sectionIndex) = 0;
};

} // namespace drovel
