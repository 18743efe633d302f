// The rows of the configuration tree, found by their texts on a screenshot of the maximised window.
// Every plugin may add a page to a device's tree, and each new page moves the rows below it; their
// texts stay. The text is drawn as the tree draws it (its font, on the program's own display, by the
// huxtextpicture helper) and looked for in the tree's part of the screen, so a road names the row it
// wants and no place on the screen.
//
//     QPoint row;
//     ASSERT_TRUE(huxconfigtree::chooseRow(display, openbox, "Http server", &row));
//
// The build gives the helper's path as HUX_TEXT_PICTURE.
#pragma once

#include "huxdesktop.h"
#include "testtime.h"

#include <gtest/gtest.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace huxconfigtree {

// The tree left of the pages on the maximised 1920 x 1080 window, inside its frame, below the device
// chooser; and the font it writes its rows in.
const QRect kTree(9, 101, 263, 965);
const char* const kFontFamily = "MS Shell Dlg 2";
const int kFontPoints = 8;

// The text as the program draws it on that display, black on white (in the tree's font unless
// another is named); null when the helper fails. Pictures are kept per display, font and text: a
// road asks for the same rows again and again.
inline QImage textPicture(
    const QString& display, const QString& text, const char* family = kFontFamily, int points = kFontPoints)
{
    static QHash<QString, QImage> kept;
    const QString key = display + QLatin1Char('\n') + QLatin1String(family) + QLatin1Char('\n')
        + QString::number(points) + QLatin1Char('\n') + text;
    const auto found = kept.constFind(key);
    if (found != kept.constEnd())
        return found.value();
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString file = folder.path() + QStringLiteral("/text.png");
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A drawing tool of the roads, not the program: what its font and X libraries keep at exit is not
    // looked for.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(HUX_TEXT_PICTURE),
        { file, QString::fromLatin1(family), QString::number(points), text });
    if (!helper.waitForFinished(hux_test::scaledMsec(30000)) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        helper.kill();
        helper.waitForFinished(5000);
        return {};
    }
    const QImage picture(file);
    if (!picture.isNull())
        kept.insert(key, picture);
    return picture;
}

inline int lightness(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

inline int colourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// A row by its text: the whole of what the row shows, or (beginning) how it begins, as a camera's
// row that ends with its address; the occurrence-th such row from the top (a category and a page of
// the same name).
struct RowText
{
    RowText(const char* whole) : text(QString::fromUtf8(whole)) {}
    RowText(const QString& whole) : text(whole) {}
    static RowText startingWith(const QString& text)
    {
        RowText row(text);
        row.beginning = true;
        return row;
    }
    QString text;
    bool beginning = false;
    int occurrence = 0;
};

// Where the text is written in the area of the screenshot, top to bottom: each place is the text's
// inked box. A place counts when the shot's pixels follow the picture's (normalised correlation,
// either way round: dark text on light rows or light on dark), nothing is written just left of it,
// and, unless only the beginning is asked for, nothing more right of it in its row, so that "Video"
// is not found inside "Video wall".
inline QVector<QRect> textPlaces(
    const QImage& shot, const QRect& area, const QImage& picture, bool beginning = false, double least = 0.8)
{
    // The picture cut to its ink, as lightness.
    QRect inked;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (lightness(picture.pixel(x, y)) < 200)
                inked |= QRect(x, y, 1, 1);
    const QRect within = area.intersected(shot.rect());
    if (inked.isEmpty() || within.isEmpty())
        return {};
    const int w = inked.width();
    const int h = inked.height();
    QVector<int> model(w * h);
    double modelMean = 0;
    QPoint darkest;
    int darkestValue = 256;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = lightness(picture.pixel(inked.left() + x, inked.top() + y));
            model[y * w + x] = v;
            modelMean += v;
            if (v < darkestValue) {
                darkestValue = v;
                darkest = QPoint(x, y);
            }
        }
    }
    modelMean /= model.size();
    double modelSpread = 0;
    for (int v : model)
        modelSpread += (v - modelMean) * (v - modelMean);
    if (modelSpread <= 0)
        return {};

    QVector<int> seen(within.width() * within.height());
    for (int y = 0; y < within.height(); ++y)
        for (int x = 0; x < within.width(); ++x)
            seen[y * within.width() + x] = lightness(shot.pixel(within.left() + x, within.top() + y));
    const auto at = [&](int x, int y) { return seen[y * within.width() + x]; };

    struct Hit
    {
        QRect place;
        double score;
    };
    QVector<Hit> hits;
    for (int y = 0; y + h <= within.height(); ++y) {
        for (int x = 0; x + w <= within.width(); ++x) {
            // The picture's darkest pixel must lie on ink: it differs from the pixel beside the box.
            const int ink = at(x + darkest.x(), y + darkest.y());
            const int beside = x > 0 ? at(x - 1, y + darkest.y()) : at(x + w - 1, y);
            if (std::abs(ink - beside) < 60)
                continue;
            double mean = 0;
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                    mean += at(x + i, y + j);
            mean /= model.size();
            double cross = 0;
            double spread = 0;
            for (int j = 0; j < h; ++j) {
                for (int i = 0; i < w; ++i) {
                    const double d = at(x + i, y + j) - mean;
                    cross += d * (model[j * w + i] - modelMean);
                    spread += d * d;
                }
            }
            if (spread <= 0)
                continue;
            const double score = std::abs(cross) / std::sqrt(spread * modelSpread);
            if (score >= least)
                hits.append({ QRect(within.left() + x, within.top() + y, w, h), score });
        }
    }
    // The best of overlapping hits; then only those with nothing written after them.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
    QVector<QRect> places;
    for (const Hit& hit : qAsConst(hits)) {
        bool overlaps = false;
        for (const QRect& place : qAsConst(places))
            overlaps |= place.intersects(hit.place.adjusted(-2, -2, 2, 2));
        if (overlaps)
            continue;
        places.append(hit.place);
    }
    QVector<QRect> ended;
    for (const QRect& place : qAsConst(places)) {
        // Nothing written just left of it either: "1 RTSP camera" is no row in "C1 RTSP camera".
        bool before = place.left() - 3 < within.left() || place.top() - 1 < within.top();
        if (!before) {
            const QRgb ground = shot.pixel(place.left() - 2, place.top() - 1);
            for (int y = place.top(); y <= place.bottom() && !before; ++y)
                for (int x = place.left() - 3; x < place.left() && !before; ++x)
                    before = colourDistance(shot.pixel(x, y), ground) > 100;
        }
        if (before)
            continue;
        const int from = place.right() + 5;
        bool more = false;
        if (!beginning && from < within.right()) {
            const QRgb ground = shot.pixel(from, place.center().y());
            for (int y = place.top(); y <= place.bottom() && !more; ++y)
                for (int x = from; x < within.right() - 2 && !more; ++x)
                    more = colourDistance(shot.pixel(x, y), ground) > 150;
        }
        if (!more)
            ended.append(place);
    }
    std::sort(ended.begin(), ended.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    return ended;
}

// Where the text is written in the area in the program's own font (its item views, choosers and
// dialogs; the configuration tree has one of its own), top to bottom; beginning: the text may go on.
inline QVector<QRect> programTextPlaces(
    const QString& display, const QImage& shot, const QRect& area, const QString& text, bool beginning = true)
{
    const QImage picture = textPicture(display, text, "Sans Serif", 9);
    return picture.isNull() ? QVector<QRect>() : textPlaces(shot, area, picture, beginning);
}

// The middle of the row's text in the tree on the shot; null when it is not there.
inline QPoint rowPlace(const QString& display, const QImage& shot, const RowText& row)
{
    const QImage picture = textPicture(display, row.text);
    if (picture.isNull() || shot.isNull())
        return {};
    const QVector<QRect> places = textPlaces(shot, kTree, picture, row.beginning);
    return row.occurrence < places.size() ? places.at(row.occurrence).center() : QPoint();
}

// Waits until the tree shows the row (a device's tree is filled as its plugins report) and returns
// its middle in *row; the last screenshot in *last. Fails when the helper cannot draw the text.
inline ::testing::AssertionResult waitForRow(const QString& display, const huxdesktop::WindowManagerProcess& desk,
    const RowText& text, QPoint* row, int msec = 30000, QImage* last = nullptr)
{
    if (textPicture(display, text.text).isNull())
        return ::testing::AssertionFailure() << "huxtextpicture drew no \"" << text.text.toStdString() << "\"";
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    QImage shot;
    QPoint found;
    do {
        shot = desk.screenshot();
        found = rowPlace(display, shot, text);
    } while (found.isNull() && !deadline.hasExpired() && (QThread::msleep(300), true));
    if (last)
        *last = shot;
    if (found.isNull())
        return ::testing::AssertionFailure() << "no row \"" << text.text.toStdString() << "\" in the configuration tree";
    if (row)
        *row = found;
    return ::testing::AssertionSuccess();
}

// Waits for the row and clicks its text, the pointer resting before and after the click as the
// roads' clicks do; its middle in *row.
inline ::testing::AssertionResult chooseRow(const QString& display, const huxdesktop::WindowManagerProcess& desk,
    const RowText& text, QPoint* row = nullptr, int msec = 30000)
{
    QPoint found;
    const ::testing::AssertionResult shown = waitForRow(display, desk, text, &found, msec);
    if (!shown)
        return shown;
    if (!huxdesktop::xdotool(display,
            { "mousemove", QString::number(found.x()), QString::number(found.y()), "sleep", "0.3", "click", "1",
                "sleep", "0.5" }))
        return ::testing::AssertionFailure() << "xdotool failed";
    if (row)
        *row = found;
    return ::testing::AssertionSuccess();
}

// The list a click on the combo opens, shot into *shot once the text shows in the area in the
// program's font (up to three clicks: a click on a loaded machine may open nothing); an Escape
// closes it again.
inline ::testing::AssertionResult openListShowing(const QString& display,
    const huxdesktop::WindowManagerProcess& desk, QPoint combo, const QRect& area, const QString& text,
    QImage* shot)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!huxdesktop::xdotool(display,
                { "mousemove", QString::number(combo.x()), QString::number(combo.y()), "sleep", "0.3",
                    "click", "1", "sleep", "0.5" }))
            return ::testing::AssertionFailure() << "xdotool failed";
        QDeadlineTimer shown = hux_test::scaledDeadline(10000);
        do
            *shot = desk.screenshot();
        while (programTextPlaces(display, *shot, area, text).isEmpty() && !shown.hasExpired()
            && (QThread::msleep(300), true));
        const bool found = !programTextPlaces(display, *shot, area, text).isEmpty();
        huxdesktop::xdotool(display, { "key", "Escape" });
        if (found)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" is not in the list";
}

// Where a locked configuration page shows its red "administrator mode" link on the 1920 x 1080 desk.
const QRect kLockedLink(950, 575, 170, 20);

// A menu entry chosen before the administrator mode was ready leaves the configuration's pages
// locked: their own red link enters it. The link is followed while it shows (three times at most);
// false when a click could not be made.
inline bool followLockedLink(const QString& display, const huxdesktop::WindowManagerProcess& openbox)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        QImage locked;
        for (int shot = 0; shot < 5 && locked.isNull(); ++shot)
            locked = openbox.screenshot();
        QPoint link;
        for (int y = kLockedLink.top(); y <= kLockedLink.bottom() && link.isNull(); ++y)
            for (int x = kLockedLink.left(); x <= kLockedLink.right() && link.isNull(); ++x) {
                const QColor c = locked.valid(x, y) ? QColor(locked.pixel(x, y)) : QColor();
                if (c.isValid() && c.hsvSaturation() > 150 && (c.hsvHue() < 15 || c.hsvHue() > 345))
                    link = QPoint(x, y);
            }
        if (link.isNull())
            return true;
        if (!huxdesktop::xdotool(display, { "mousemove", QString::number(link.x()), QString::number(link.y()),
                "sleep", "0.3", "click", "1" }))
            return false;
        QThread::sleep(3);
    }
    return true;
}

} // namespace huxconfigtree
