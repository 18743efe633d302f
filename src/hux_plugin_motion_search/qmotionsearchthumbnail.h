#pragma once

#include "motionsearch/qmotionsearchmessages.h"

#include <QtGui/QImage>

// A result's thumbnail with its motion cells drawn over it.
namespace QMotionSearchThumbnail {

// The JPEG decoded (only when its header gives a size within the decoding bound), each cell with a
// level other than 0 tinted; a null image for a picture that cannot be decoded.
QImage picture(const QByteArray& jpeg, const QMotionLevels& levels);

} // namespace QMotionSearchThumbnail
