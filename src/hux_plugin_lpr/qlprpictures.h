#pragma once

#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtCore/QString>

// Pictures that come from a recording server: their size is read from the header first, and one
// beyond the images store's bound (or of unreadable size) is refused before anything is decoded.
namespace QLprPictures {

QImage decode(const QByteArray& bytes);
QPixmap pixmap(const QByteArray& bytes);

// A licence number as it may be shown: control characters become blanks and the text is cut to
// MaxShownPlate characters, so a peer's plate cannot flood a row or a title.
constexpr int MaxShownPlate = 64;
QString shownPlate(const QString& licenceNo);

} // namespace QLprPictures
