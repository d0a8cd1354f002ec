/*
 * Binds the nib names of the attachment screens to the widget classes kit::Nib creates for them,
 * all in one function. Code that later loads a nib by name, as SignatureView does with
 * "RecordingView", relies on the string matching the one given here.
 */
#include "attachments/Scenes.h"

#include "attachments/AudioTableViewCell.h"
#include "attachments/BarcodeList.h"
#include "attachments/ImageCollectionCell.h"
#include "attachments/ImageCaptionViewController.h"
#include "attachments/ImageTableCell.h"
#include "attachments/ImagesPreview.h"
#include "attachments/RecordingCollectionCell.h"
#include "attachments/RecordingView.h"
#include "attachments/SavedAudioTableViewCell.h"
#include "attachments/ScanView.h"
#include "attachments/SignatureView.h"

#include "kit/ui/Nib.h"

namespace drovel::attachments {

void registerScenes()
{
    kit::Nib::registerNib<ImageTableCell>(QStringLiteral("ImageTableCell"));
    kit::Nib::registerNib<BarcodeList>(QStringLiteral("BarcodeList"));
    kit::Nib::registerNib<ImageCollectionCell>(QStringLiteral("ImageCollectionCell"));
    kit::Nib::registerNib<AudioTableViewCell>(QStringLiteral("AudioTableViewCell"));
    kit::Nib::registerNib<SavedAudioTableViewCell>(QStringLiteral("SavedAudioTableViewCell"));
    kit::Nib::registerNib<RecordingCollectionCell>(QStringLiteral("RecordingCollectionCell"));
    kit::Nib::registerNib<RecordingView>(QStringLiteral("RecordingView"));
    // Bound to a plain QWidget, so loading this name gives a bare widget and not a type of this
    // folder.
    kit::Nib::registerNib<QWidget>(QStringLiteral("ImageCaptionViewController"));
    kit::Nib::registerNib<ImagesPreview>(QStringLiteral("ImagesPreview"));
    kit::Nib::registerNib<ImagePreviewCell>(QStringLiteral("ImagePreviewCell"));
    kit::Nib::registerNib<SignatureView>(QStringLiteral("SignatureView"));
    // The name comes from the ScannerView interface, so code that knows only the interface can ask
    // for the same nib.
    kit::Nib::registerNib<ScanView>(ScannerView::nibName);
}

} // namespace drovel::attachments
