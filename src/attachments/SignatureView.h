#pragma once
#include "attachments/RecordingView.h"
#include "state/Constants.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QUrl>
#include <QWidget>
#include <array>
#include <optional>

class QLabel;
class QPushButton;

namespace kit {
class ImageView;
}

namespace drovel {

// What the signature pad tells the popup.
class SignaturePlaceDelegate {
public:
    virtual ~SignaturePlaceDelegate() = default;
    virtual void signatureDrawingBegan() = 0;
};

// What the signature popup tells its owner.
class SignatureDelegate {
public:
    virtual ~SignatureDelegate() = default;
    virtual void signatureCancelled() = 0;
    // Stored under the file name in the image folder; index -1 for the task's own signature.
    virtual void signatureSaved(const QString &fileName, const QImage &image, ImageType type, int index) = 0;
    // Reset while recording: the recording of the audio field at the index is paused, not discarded.
    virtual void recordingResetRequested(int fieldIndex) = 0;
    virtual void audioRecorded(const QUrl &fileURL, int tag) = 0;
};

// The dark pad one finger signs on: a pan draws smooth white strokes (cubic segments through every
// fourth point), a tap a dot.
class SignaturView : public QWidget {
    Q_OBJECT
public:
    enum class Stroke { began, changed, ended };
    static constexpr double lineWidth = 4;
    static inline const QColor background{35, 35, 35};

    explicit SignaturView(QWidget *parent = nullptr);

    QPainterPath path;
    std::array<QPointF, 5> pts{};
    int ctr = 0;
    SignaturePlaceDelegate *placeDelegate = nullptr;

    void pan(Stroke state, QPointF location);
    void tap(QPointF location);
    // The strokes on the pad's background, at this size.
    QImage renderImage(QSize size) const;
    bool takesTouches() const { return m_takesTouches; }
    void setTakesTouches(bool takes) { m_takesTouches = takes; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_takesTouches = true;
};

// The full-screen popup for a signature (the task's, a task field's or a sign-up field's) or, with
// the recording panel in place of the pad, a voice note of an audio field. Confirming a signature
// stores it as a small JPEG in the image folder and hands name and image to the owner; a saved
// signature shows locked until reset. Loaded from the nib "SignatureView".
class SignatureView : public QWidget, public SignaturePlaceDelegate, public RecordingDelegate {
    Q_OBJECT
public:
    explicit SignatureView(QWidget *parent = nullptr);

    QLabel *titleLabel = nullptr;
    SignaturView *signaturePlace = nullptr;
    QPushButton *doneButton = nullptr;
    QPushButton *resetButton = nullptr;
    QPushButton *cancelButton = nullptr;
    kit::ImageView *signatureImageView = nullptr;
    int signaturePlaceLeading = 15;
    int signaturePlaceTrailing = 15;
    SignatureDelegate *delegate = nullptr;
    RecordingView *recordingView = nullptr;
    bool isRecordingFlow = false;
    bool isRecordingInProgress = false;
    std::optional<ImageType> imageType;
    int customSignatureIndex = -1;

    void loadSavedSignature();
    void showRecordingView(int index);
    void resetRecording();
    void doneAction();
    void resetAction();
    void cancelAction();
    void updateSignatureButtons(bool cleared);
    void updateRecordingButtons(bool hasRecording);
    // The done button's tag: the audio field's index in the voice-note flow.
    int doneTag() const;
    void setDoneTag(int tag);
    bool isDoneSelected() const;

    void signatureDrawingBegan() override;
    void recordingStopped(bool byStopButton) override;
    void recordingStarted() override;
    void recordingFailedToStart() override;
    void recordingPauseChanged(bool recording) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();
    void styleButton(QPushButton *button, const QString &title);
    void setDoneSelected(bool selected, bool withImage);
    void handOverRecording();
};

} // namespace drovel
