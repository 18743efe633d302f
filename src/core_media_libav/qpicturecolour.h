#pragma once

struct AVFrame;
struct SwsContext;
class IfFrameMeta;

// What a decoded picture names of its colours, and libswscale's conversion of them. The matrix and
// the range travel with the picture (IfFrameMeta::colourMatrix, colourRange) and choose the
// coefficients wherever it becomes RGB, as ffmpeg's tools choose them: a matrix the picture does not
// name, or one libswscale has no coefficients for, is BT.601; a range it does not name is limited.
class QPictureColour
{
public:
    // The meta's values for an FFmpeg picture: its colour space and its range (the J formats full
    // whatever their flag says).
    static int matrixOf(const AVFrame* picture);
    static int rangeOf(const AVFrame* picture);
    // Both into the meta.
    static void describe(const AVFrame* picture, IfFrameMeta* meta);
    // Sets a context that turns YUV into RGB to the picture's matrix and range; false where
    // libswscale refuses.
    static bool toRgb(SwsContext* context, int matrix, int range);
};
