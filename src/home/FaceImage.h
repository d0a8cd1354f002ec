#pragma once
#include <QByteArray>
#include <QImage>
#include <QSizeF>

// The pictures of a face check (the selfie and the profile picture) as the comparison takes them.
namespace drovel {

// The size a face picture is drawn at: one larger than 400 wide or 300 high is fitted into
// 400 x 300 by its ratio, worked in single precision as the service's other clients do (so
// 401 x 100 gives 400 x 99.75); a smaller one keeps its size.
QSizeF resizedFaceSize(QSizeF size);
// The picture redrawn at resizedFaceSize (at scale 1, partial pixels covered), then encoded as JPEG at
// quality 0.5 and decoded again; an empty image when that fails.
QImage resizedFaceImage(const QImage &image);
// The bytes the face comparison receives: JPEG at quality 0.4.
QByteArray faceComparisonBytes(const QImage &prepared);

} // namespace drovel
