#pragma once

#include <QtCore/QtGlobal>
#include <QtGui/QImage>

class QSize;

// Memory that libswscale writes pictures into. Its vectorised writers fill whole blocks of pixels and
// so write past the end of a row (24 bytes at 1594 RGBA pixels, none at widths that are multiples of
// 8): a destination row spans the width rounded up to RoomPixels, rows start Alignment apart, and
// Tail bytes follow the last row. Every destination handed to libswscale is laid out so.
class QFramePixels
{
public:
    static constexpr int RoomPixels = 32;
    static constexpr int Alignment = 64;
    static constexpr int Tail = 64;
    // Beyond this a picture is refused (a hostile size must not overflow the arithmetic).
    static constexpr int MaxSide = 16384;

    // Bytes a row takes with its room; 0 for a width or pixel size out of range.
    static int roomStride(int width, int bytesPerPixel);
    // Bytes of a whole picture with its room: the rows at roomStride and the tail; 0 when out of range.
    static qint64 roomBytes(int width, int height, int bytesPerPixel);
    // Whether libswscale may write a picture of image's size and format straight into its bits: its
    // rows are at least roomStride apart, so that the last row's overrun stays inside the image.
    static bool hasRoom(const QImage& image);
    // An image whose bits have that room; null for sizes out of range or no memory.
    static QImage image(int width, int height, QImage::Format format);

    QFramePixels() = default;
    ~QFramePixels();
    QFramePixels(const QFramePixels&) = delete;
    QFramePixels& operator=(const QFramePixels&) = delete;

    // Room for width x height pixels of bytesPerPixel at roomStride; the memory is kept and reused while
    // it is large enough. False (nothing held) for sizes out of range or no memory.
    bool reserve(int width, int height, int bytesPerPixel);
    uchar* data() const { return m_data; }
    int stride() const { return m_stride; }
    qint64 capacity() const { return m_capacity; }

private:
    uchar* m_data = nullptr;
    qint64 m_capacity = 0;
    int m_stride = 0;
};
