#pragma once
#include <QString>

namespace drovel {

// What the voice-note recorder row reports: a recording finished for the field at the index.
class SaveAudioDelegate {
public:
    virtual ~SaveAudioDelegate() = default;
    virtual void saveRecordedAudio(int fieldIndex, const QString &filePath) = 0;
};

} // namespace drovel
