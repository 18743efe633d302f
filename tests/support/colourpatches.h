#pragma once

// A picture of flat patches of chosen YUV values and the RGB that ffmpeg's scaler makes of it in a
// named matrix and range: the reference of every road that turns pictures into RGB. Each patch is
// 16 x 16 pixels, whole chroma samples in 4:2:0, 4:2:2 and 4:4:4, so its centre is its value
// whatever a road's chroma filter.

#include <QtCore/QByteArray>
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>
#include <QtGui/QColor>

#include <string>

class IfFrame;

namespace colourpatches {

constexpr int Side = 16;
constexpr int Columns = 8;
constexpr int Rows = 3;
constexpr int Width = Side * Columns;
constexpr int Height = Side * Rows;

struct Yuv
{
    int y, u, v;
};

// Grey, the saturated colours of both matrices' limited range, mid values and the range's ends.
const QVector<Yuv>& values();
QPoint centre(int patch);
// The picture as packed yuv420p planes, as ffmpeg's rawvideo reads them.
QByteArray packed420();
// Copies packed420() into a 4:2:0 frame of Width x Height, each row at its plane's stride.
void copyPacked420(const QByteArray& packed, IfFrame* frame);
// ffmpeg's names of IfFrameMeta's matrix and range ("bt709", "tv"); unnamed ones are BT.601 and tv.
QString matrixName(int matrix);
QString rangeName(int range);
// RGB24 rows of the picture as ffmpeg's scaler converts it in that matrix and range (the picture
// written into dir); empty on failure, with the reason in *error.
QByteArray ffmpegRgb(const QString& dir, int matrix, int range, QString* error = nullptr);
// RGB24 rows of the first picture ffmpeg decodes from a file, converted as the stream's tags say;
// empty on failure.
QByteArray ffmpegDecodedRgb(const QString& path, QString* error = nullptr);
// Whether each channel of two colours is within tolerance, and a colour for a failure's message.
bool near(const QColor& a, const QColor& b, int tolerance);
std::string name(const QColor& c);
// The pixel of packed RGB24 rows Width wide.
QColor at(const QByteArray& rgb, QPoint p, int width = Width);
// A picture's colours as IfFrameMeta names them and what ffmpeg converts such a picture as.
struct ColourCase
{
    const char* name;
    int matrix;
    int range;
    int asMatrix;
    int asRange;
    // Whether ffmpeg's colours of it differ from BT.601 of limited range by 10 or more somewhere.
    bool distinct;
};
// Every matrix libswscale has, in both ranges where they differ, and pictures that name only one
// of the two or neither (BT.601 and limited, as before).
const QVector<ColourCase>& colourCases();

// Runs ffmpeg with the arguments (after "-v error -y -nostdin"); its standard output in *out.
bool runFfmpeg(const QStringList& arguments, QByteArray* out = nullptr, QString* error = nullptr);

} // namespace colourpatches
