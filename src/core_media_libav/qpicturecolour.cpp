#include "qpicturecolour.h"

#include "interfaces/ifframe.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// libswscale's coefficient table of a meta matrix (an unnamed one BT.601's).
const int* coefficients(int matrix)
{
    switch (matrix) {
    case IfFrameMeta::MatrixBt709:
        return sws_getCoefficients(SWS_CS_ITU709);
    case IfFrameMeta::MatrixFcc:
        return sws_getCoefficients(SWS_CS_FCC);
    case IfFrameMeta::MatrixSmpte240:
        return sws_getCoefficients(SWS_CS_SMPTE240M);
    case IfFrameMeta::MatrixBt2020:
        return sws_getCoefficients(SWS_CS_BT2020);
    default:
        return sws_getCoefficients(SWS_CS_ITU601);
    }
}

} // namespace

int QPictureColour::matrixOf(const AVFrame* picture)
{
    if (!picture)
        return IfFrameMeta::MatrixUnnamed;
    switch (picture->colorspace) {
    case AVCOL_SPC_BT709:
        return IfFrameMeta::MatrixBt709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return IfFrameMeta::MatrixBt601;
    case AVCOL_SPC_FCC:
        return IfFrameMeta::MatrixFcc;
    case AVCOL_SPC_SMPTE240M:
        return IfFrameMeta::MatrixSmpte240;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return IfFrameMeta::MatrixBt2020;
    default:
        return IfFrameMeta::MatrixUnnamed;
    }
}

int QPictureColour::rangeOf(const AVFrame* picture)
{
    if (!picture)
        return IfFrameMeta::RangeUnnamed;
    switch (picture->format) {
    case AV_PIX_FMT_YUVJ411P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ444P:
        return IfFrameMeta::RangeFull;
    default:
        break;
    }
    switch (picture->color_range) {
    case AVCOL_RANGE_JPEG:
        return IfFrameMeta::RangeFull;
    case AVCOL_RANGE_MPEG:
        return IfFrameMeta::RangeLimited;
    default:
        return IfFrameMeta::RangeUnnamed;
    }
}

void QPictureColour::describe(const AVFrame* picture, IfFrameMeta* meta)
{
    if (!meta)
        return;
    meta->setColourMatrix(matrixOf(picture));
    meta->setColourRange(rangeOf(picture));
}

bool QPictureColour::toRgb(SwsContext* context, int matrix, int range)
{
    // RGB is full range; the table for it is unused from YUV.
    return context
        && sws_setColorspaceDetails(context, coefficients(matrix), range == IfFrameMeta::RangeFull ? 1 : 0,
               sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16)
        >= 0;
}
