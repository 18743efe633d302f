#pragma once

struct AVFrame;
struct SwsContext;
class IfFrame;
class IfFrameAllocator;
class IfFrameMeta;

// Decoded pictures in a layout other than planar 4:2:0 (4:2:2 and 4:4:4 sampling, grey, more than 8
// bits a sample, RGB planes) converted by libswscale into the 4:2:0 frames the display takes. One
// object per decoder: it keeps libswscale's context between pictures of one format and size.
class QPictureConversion
{
public:
    QPictureConversion() = default;
    ~QPictureConversion();
    QPictureConversion(const QPictureConversion&) = delete;
    QPictureConversion& operator=(const QPictureConversion&) = delete;

    // Whether libswscale takes pictures of the FFmpeg pixel format.
    static bool converts(int format);
    // A new 4:2:0 raw video frame of cx x cy (no border) from the allocator with the picture in it,
    // scaled where the sizes differ, with one reference; false when the format cannot be converted
    // or the allocation or libswscale fails.
    bool convert(const AVFrame* picture, IfFrameAllocator* allocator, int cx, int cy, IfFrame** out);
    // The colours of what convert makes of the picture, into the meta: limited range, in the
    // picture's own matrix (libswscale changes the layout between YUV formats, not the matrix), and
    // BT.601 from RGB planes (libswscale's matrix into YUV).
    static void describe(const AVFrame* picture, IfFrameMeta* meta);

private:
    // What libswscale's context was made for.
    struct Key
    {
        int width = 0;
        int height = 0;
        int format = -1;
        bool full = false;
        int cx = 0;
        int cy = 0;
        bool operator==(const Key& o) const
        {
            return width == o.width && height == o.height && format == o.format && full == o.full
                && cx == o.cx && cy == o.cy;
        }
    };
    // A context for the picture's size, format and range into cx x cy; false when none can be made.
    bool prepare(const AVFrame* picture, int cx, int cy);

    SwsContext* m_sws = nullptr;
    Key m_key;
};
