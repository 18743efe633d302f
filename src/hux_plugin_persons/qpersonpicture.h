#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtGui/QImage>

// Pictures from a server (person images, report photos) are decoded only when the size read from
// their header fits the bound, so a hostile header never makes the decoder allocate for it.
namespace QPersonPicture {

// The bound of every decode; QImagesManager's default unless a test sets another.
QSize maxSize();
void setMaxSize(const QSize& size);

// The picture, or a null one when the bytes are not a PNG, JPEG or BMP, do not decode, their size
// cannot be read or exceeds the bound, or a PNG chunk announces more bytes than there are.
QImage decode(const QByteArray& bytes);
// The size the header announces; invalid when it cannot be read.
QSize announcedSize(const QByteArray& bytes);
// JPEG at the encoder's default quality; empty for a null picture.
QByteArray encodeJpeg(const QImage& image);
// A 1 x 1 black picture as JPEG: what a person without a picture carries once fetched.
QByteArray placeholder();
// A photo larger than maxWidth x maxHeight, fitted inside and encoded as JPEG; any other photo
// (within the limits, or undecodable) comes back unchanged.
QByteArray shrink(const QByteArray& photo, int maxWidth, int maxHeight);

} // namespace QPersonPicture
