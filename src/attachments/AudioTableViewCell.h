#pragma once
#include <QWidget>
#include <optional>

class QLabel;

namespace drovel {

class SaveAudioDelegate;

// The voice-note recorder row of an audio field.
class AudioTableViewCell : public QWidget {
    Q_OBJECT
public:
    explicit AudioTableViewCell(QWidget *parent = nullptr);

    std::optional<int> sectionIndex;
    SaveAudioDelegate *saveAudioDelegate = nullptr;
    QLabel *microphone = nullptr;
    QLabel *placeholder = nullptr;
    QLabel *arrow = nullptr;

    // The recorder at rest: microphone icon, placeholder text, no arrow.
    void setUpCell();
    bool takesTouches() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setTakesTouches(bool takes) { setAttribute(Qt::WA_TransparentForMouseEvents, !takes); }
};

} // namespace drovel
