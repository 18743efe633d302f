// The roads that play the fake Kols server's camera 0 back on the grid's desk: its recording (one
// flat colour a second, as H.264 at 25 frames a second with a key frame and its parameter sets each
// second, as recorders send them, so that playback can start at any second), the places of the
// "Playback" tab's view on the screen and the steps that open it and seek into the recording.
#pragma once

#include "huxcolourdesk.h"
#include "testtime.h"

#include "interfaces/ifframe.h"

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <cmath>

namespace huxrecording {

// Places on the 1920 x 1080 screen: the toolbox's close button (the window manager puts it at the top
// left), the header's "Playback" tab, and in the archive view the time bar's camera row (its strip
// below the row's header).
const QPoint kToolboxClose(514, 9);
const QPoint kPlaybackTab(829, 17);
const QRect kBarRow(327, 897, 1534, 109);
// How far right of kBarRow another view's wider bar may show the cursor; the screen's background
// there has no white.
constexpr int kBarRowReach = 40;
// The camera's name box covers the row's first 150 pixels (its width is a quarter of the row, at
// most 150): no mark shows left of kMarksLeft.
constexpr int kMarksLeft = 327 + 150;
// The player's status field left of its buttons: "Waiting for data ..." until the recorder has
// answered a seek, then the time sought (as "04:59:03", shorter: nothing right of kStatusTime).
const QRect kStatusTime(332, 1043, 58, 16);
const QRect kStatusWaiting(400, 1043, 60, 16);
// The strip's colour where the recorder's map has no data.
const QRgb kNoData = qRgb(0, 0, 0xc4);

struct Colour
{
    const char* ffmpeg;
    QRgb rgb;
};
const Colour kRecorded[]
    = { { "red", qRgb(255, 0, 0) }, { "lime", qRgb(0, 255, 0) }, { "blue", qRgb(0, 0, 255) },
          { "yellow", qRgb(255, 255, 0) }, { "magenta", qRgb(255, 0, 255) }, { "cyan", qRgb(0, 255, 255) } };
constexpr int kSeconds = int(sizeof(kRecorded) / sizeof(kRecorded[0]));

inline bool makeRecording(const QString& file)
{
    QString graph;
    QString inputs;
    for (int i = 0; i < kSeconds; ++i) {
        graph += QStringLiteral("color=c=%1:s=176x144:r=25:d=1[c%2];")
                     .arg(QLatin1String(kRecorded[i].ffmpeg))
                     .arg(i);
        inputs += QStringLiteral("[c%1]").arg(i);
    }
    graph += inputs + QStringLiteral("concat=n=%1:v=1:a=0[v]").arg(kSeconds);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
        { "-v", "error", "-y", "-filter_complex", graph, "-map", "[v]", "-c:v", "libx264", "-x264-params",
            "keyint=25:min-keyint=25:scenecut=0:bframes=0:repeat-headers=1", "-pix_fmt", "yuv420p", "-f",
            "h264", file });
    return ffmpeg.waitForFinished(hux_test::scaledMsec(60000)) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

// The recording made in the desk's folder and served as camera 0's, recorded at the whole second
// secondsAgo before now; returns that time (ms since the epoch), 0 when ffmpeg failed.
inline qint64 recordCameraZero(huxcolourdesk::ColourDesk& desk, int secondsAgo)
{
    const QString file = desk.folder() + "/colours.h264";
    if (!makeRecording(file))
        return 0;
    const qint64 recorded = (QDateTime::currentMSecsSinceEpoch() - qint64(secondsAgo) * 1000) / 1000 * 1000;
    const qint64 windowsEpoch = 116444736000000000LL;
    desk.kols().configure(huxcolourdesk::ColourDesk::kolsUser(), huxcolourdesk::ColourDesk::kolsPassword(), 0,
        QJsonObject {
            { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 15 }, { "archiveMask", 1 } });
    desk.kols().command({ { "cmd", "recording" }, { "camera", 0 }, { "file", file }, { "format", "h264" },
        { "code", qint64(FakeKolsServer::formatCode(IfFrame::VideoH264, 176, 144)) },
        { "time", recorded * 10000 + windowsEpoch }, { "step", 400000 } });
    return recorded;
}

// A schema of the fake server's that says, as its login does, that camera 0 is recorded. A schema
// replaces the device's description, masks included, so without the archive mask the time bar has
// no row for the camera until a reconnection's login sets the mask again.
inline QString recordedSchema(QString schema)
{
    return schema.replace(QStringLiteral("<type id=\"video\" name=\"Cameras\" liveMask=\"111\">"),
        QStringLiteral("<type id=\"video\" name=\"Cameras\" liveMask=\"111\" archMask=\"1\">"));
}

// The x of the bar's cursor (white, two pixels wide, in a dark red frame) in the camera row; -1
// when the row shows none. The row is the grid desk's unless given (a central-server profile's bar
// is shorter and narrower).
inline int cursorX(const QImage& shot, const QRect& row = kBarRow)
{
    const int y = row.bottom() - 16;
    // The analytics view's bar reaches some 20 pixels further right than the point-of-sale view's,
    // and late in the day the day view's cursor stands there.
    for (int x = row.left(); x <= row.right() + kBarRowReach; ++x) {
        if (shot.valid(x, y) && shot.pixel(x, y) == qRgb(255, 255, 255))
            return x;
    }
    return -1;
}

// The archive view: the toolbox closed, the "Playback" tab, the recording server's page of its
// cameras in the layout tree; the time bar then has a row for the recorded camera.
inline ::testing::AssertionResult openPlayback(
    const QString& display, const huxdesktop::WindowManagerProcess& openbox, const QString& folder)
{
    namespace hand = huxcolourdesk::hand;
    if (!hand::click(display, kToolboxClose))
        return ::testing::AssertionFailure() << "no click";
    QDeadlineTimer closed = hux_test::scaledDeadline(10000);
    while (hand::windowShown(display, "User Interface Toolbox") && !closed.hasExpired())
        QThread::msleep(100);
    if (hand::windowShown(display, "User Interface Toolbox"))
        return ::testing::AssertionFailure() << "the toolbox stayed";
    const QPoint page = huxcolourdesk::newuser::kServerPage;
    if (!hand::click(display, kPlaybackTab) || !hand::waitForText(openbox, QRect(page - QPoint(60, 6), QSize(120, 12)))
        || !hand::click(display, page))
        return ::testing::AssertionFailure() << "no server page in the layout tree";
    QImage shot;
    if (!huxcolourdesk::waitForColours(openbox, { { kBarRow.center(), kNoData } }, 30000, &shot, 4))
        return ::testing::AssertionFailure()
            << "no camera row: " << huxcolourdesk::colourName(huxcolourdesk::colourAt(shot, kBarRow.center()))
            << (shot.save(folder + "/page.png"), "");
    return ::testing::AssertionSuccess();
}

// The wheel zooms the bar from its day to about half a minute, so that a second is some 50 pixels;
// a click seeks there (the recorder starts at its first frame after a time before the recording),
// answered once the status field shows the time sought: a play pressed while the seek is still out
// is stopped by the seek's answer (a slow program or link).
inline ::testing::AssertionResult zoomAndSeek(
    const QString& display, const huxdesktop::WindowManagerProcess& openbox, QPoint at, QImage* shot)
{
    namespace hand = huxcolourdesk::hand;
    if (!huxdesktop::xdotool(display,
            { "mousemove", QString::number(kBarRow.center().x()), QString::number(kBarRow.center().y()), "sleep",
                "0.3", "click", "--repeat", "36", "--delay", "60", "4" })
        || !hand::click(display, at))
        return ::testing::AssertionFailure() << "no wheel or click";
    QDeadlineTimer answered = hux_test::scaledDeadline(30000);
    do {
        *shot = openbox.screenshot();
    } while (!(hand::hasText(*shot, kStatusTime) && !hand::hasText(*shot, kStatusWaiting)) && !answered.hasExpired()
        && (QThread::msleep(200), true));
    if (!(hand::hasText(*shot, kStatusTime) && !hand::hasText(*shot, kStatusWaiting)))
        return ::testing::AssertionFailure() << "the seek was not answered";
    return ::testing::AssertionSuccess();
}

// The centres (x) of the marks' pins on the time bar's camera row, left to right: columns of the
// red of the "location" pin that the bar draws at the start of every mark, whatever the mark's
// colour; the middle of their rows in *middle.
inline QVector<int> pinCentres(const QImage& shot, int* middle = nullptr, const QRect& row = kBarRow)
{
    int top = -1;
    int bottom = -1;
    QVector<QPair<int, int>> spans;
    QVector<int> centres;
    int first = -1;
    for (int x = row.left(); x <= row.right() + 1; ++x) {
        int n = 0;
        for (int y = row.top(); x <= row.right() && y <= row.bottom(); ++y) {
            if (!huxcolourdesk::nearColour(huxcolourdesk::colourAt(shot, QPoint(x, y)), qRgb(0xd9, 0x3b, 0x30), 6))
                continue;
            ++n;
            top = top < 0 ? y : qMin(top, y);
            bottom = qMax(bottom, y);
        }
        if (n >= 2 && first < 0) {
            first = x;
        } else if (n < 2 && first >= 0) {
            spans << qMakePair(first, x - 1);
            first = -1;
        }
    }
    // The cursor's columns may cut the pin it stands on in two.
    for (int i = 0; i < spans.size(); ++i) {
        QPair<int, int> span = spans.at(i);
        while (i + 1 < spans.size() && spans.at(i + 1).first - span.second <= 4)
            span.second = spans.at(++i).second;
        centres << (span.first + span.second) / 2;
    }
    if (middle)
        *middle = (top + bottom) / 2;
    return centres;
}

inline std::string pinList(const QVector<int>& xs)
{
    QStringList texts;
    for (int x : xs)
        texts << QString::number(x);
    return texts.join(' ').toStdString();
}

// The x of the bar's cursor once two screenshots 300 ms apart agree on it (the bar animates a new
// range), -1 when the row shows none.
inline int settledCursorX(const huxdesktop::WindowManagerProcess& openbox, const QRect& row = kBarRow)
{
    QDeadlineTimer settled = hux_test::scaledDeadline(10000);
    int x = cursorX(openbox.screenshot(), row);
    for (;;) {
        QThread::msleep(300);
        const int again = cursorX(openbox.screenshot(), row);
        if (again == x || settled.hasExpired())
            return again;
        x = again;
    }
}

// The settled x of the bar's cursor once the row shows one (the player takes its moment some time
// after the click that chose it), -1 when none came within the time.
inline int cursorXOnceShown(const huxdesktop::WindowManagerProcess& openbox, const QRect& row = kBarRow, int msec = 10000)
{
    QDeadlineTimer shown = hux_test::scaledDeadline(msec);
    int x = settledCursorX(openbox, row);
    while (x < 0 && !shown.hasExpired()) {
        QThread::msleep(200);
        x = settledCursorX(openbox, row);
    }
    return x;
}

// The wheel over the time bar, notches toward the time played: each notch shrinks the range to 0.8
// of itself around the pointer, whose time stays under it. The view spans the whole day, so late in
// the day a recording of a few minutes ago sits at the row's right end, where a zoom around it
// leaves no room for what follows, and early in the day (until about 02:20) at its left end, under
// the name box. So the wheel turns six notches at a time, the pointer placed where the
// cursor lands at the end of the first quarter of the row's visible part when it stands left of
// there (under the name box, or too near it for the marks before it), and with roomAfter also when
// it stands right of the row's middle; else the pointer is on the cursor, which keeps its place.
// The pointer stays on the row, so the cursor may take more than one step to get there. False when
// the row shows no cursor within the time.
inline bool zoomAtCursor(const QString& display, const huxdesktop::WindowManagerProcess& openbox, int notches,
    bool roomAfter = false, const QRect& row = kBarRow)
{
    const int y = row.center().y();
    const int marksLeft = row.left() + (kMarksLeft - kBarRow.left());
    const int target = marksLeft + (row.right() - marksLeft) / 4;
    for (int left = notches; left > 0;) {
        const int x = cursorXOnceShown(openbox, row);
        if (x < 0)
            return false;
        // A cursor at or past kBarRow's end is on a wider bar (the analytics view's): the pointer may
        // then stand up to that bar's end, the last point of the line that is not the background.
        const QImage shot = openbox.screenshot();
        int end = row.right();
        for (int at = row.right() + kBarRowReach; x >= row.right() && at > x; --at) {
            if (shot.valid(at, row.bottom() - 16) && shot.pixel(at, row.bottom() - 16) != qRgb(239, 239, 239)) {
                end = at - 4;
                break;
            }
        }
        const int step = qMin(6, left);
        // The cursor's distance from the pointer grows by f; x' = p + (x - p) * f gives p.
        const double f = std::pow(1.0 / 0.8, step);
        const bool hidden = x < target;
        const int wanted = hidden || (roomAfter && x > row.center().x()) ? target : x;
        const int pointer = qBound(row.left(), int(std::lround((f * x - wanted) / (f - 1.0))), end);
        if (!huxdesktop::xdotool(display, { "mousemove", QString::number(pointer), QString::number(y), "sleep", "0.3",
                "click", "--repeat", QString::number(step), "--delay", "60", "4", "sleep", "0.5" }))
            return false;
        left -= step;
    }
    return settledCursorX(openbox, row) >= 0;
}

} // namespace huxrecording
