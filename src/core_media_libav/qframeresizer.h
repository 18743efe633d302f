#pragma once

#include "qframepixels.h"

#include <QtCore/QtGlobal>

#include <functional>

class IfFrame;
class QRect;
class IfFrameAllocator;
struct SwsContext;

// A region of a picture in ten-thousandths of its width and height, bounds included (0 to 9999); the
// full picture is (0, 0, 9999, 9999).
struct QFrameRegion
{
    int left = 0;
    int top = 0;
    int right = 9999;
    int bottom = 9999;
};

// Scales raw 4:2:0 pictures, or regions of them, plane by plane. The scaling contexts are kept while the
// sizes stay the same. One resizer is used by one thread at a time.
class QFrameResizer
{
public:
    // Interpolation values: cubic, super-sampling (area averaging) for strong reductions, and the
    // smooth-edge bit.
    enum Interpolation : uint {
        Cubic = 4,
        SuperSampling = 8,
        SmoothEdge = 0x80000000u,
    };

    QFrameResizer() = default;
    ~QFrameResizer();
    QFrameResizer(const QFrameResizer&) = delete;
    QFrameResizer& operator=(const QFrameResizer&) = delete;

    // Super-sampling when both factors (destination / source) are below 0.3, else cubic.
    static uint interpolation(int srcWidth, int srcHeight, int dstWidth, int dstHeight, bool smooth);
    static bool isValidRegion(const QFrameRegion& region);

    // A picture of cx x cy (made even) from input; input itself (a new reference) when it already has
    // that size, and a text frame is passed on as it is.
    bool scaleFrame(
        IfFrame* input, IfFrameAllocator* allocator, IfFrame** output, int cx, int cy, bool smooth);
    // input scaled into the existing raw picture output.
    bool scale(IfFrame* input, IfFrame* output, bool smooth);
    // The region of input scaled to cx x cy (both even).
    bool scaleRegion(IfFrame* input, IfFrameAllocator* allocator, IfFrame** output, int cx, int cy,
        const QFrameRegion& region);
    bool scaleRegionInto(IfFrame* input, IfFrame* output, const QFrameRegion& region);
    // The pixels of a W x H picture that a region (not the full one) is cut from: even corners and
    // sizes, at least 2 x 2, inside the picture; empty when there are none.
    static QRect regionRect(int W, int H, const QFrameRegion& region);
    // One plane of 16-bit samples (rows of 2 x width bytes, packed) with cubic interpolation; false
    // when the resize cannot be made or stopped (dst then holds no whole plane).
    bool scalePlane16(
        int srcWidth, int srcHeight, const quint16* src, int dstWidth, int dstHeight, quint16* dst);
    // The same resize, fed to swscale a few source rows at a time; after each band `rowsReady` gets
    // the count of destination rows finished so far (rising to dstHeight), so that a consumer reads
    // them while they are still in the cache instead of in a second pass over memory. rowsReady is
    // not called when the resize cannot be made, and false is returned.
    bool scalePlane16(int srcWidth, int srcHeight, const quint16* src, int dstWidth, int dstHeight, quint16* dst,
        const std::function<void(int rowsReady)>& rowsReady);

private:
    // scalePlane16 fed bandRows source rows at a time; rowsReady (when set) after each band that
    // finished rows.
    bool scalePlane16Bands(int srcWidth, int srcHeight, const quint16* src, int dstWidth, int dstHeight, quint16* dst,
        int bandRows, const std::function<void(int rowsReady)>& rowsReady);
    // The three planes from the rectangle (x, y, w, h) of input's luma plane to all of output.
    bool scalePlanes(IfFrame* input, int x, int y, int w, int h, IfFrame* output, uint interpolation);
    bool scalePlane(SwsContext** context, const uchar* src, int srcStride, int srcW, int srcH, uchar* dst,
        int dstStride, int dstW, int dstH, uint interpolation);

    SwsContext* m_luma = nullptr;
    SwsContext* m_chroma = nullptr;
    SwsContext* m_plane16 = nullptr;
    // Rows with libswscale's room for 16-bit planes of a width it would overrun.
    QFramePixels m_plane16Rows;
};
