// The hardware manager's device list in the real program on the grid's desk: the page "I/O boards &
// other hardware" of the configuration, opened in administrator mode, and its rows on a screenshot.
#pragma once

#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "testtime.h"

namespace huxhardwarelist {

// A click (or several) and a rest for the program to answer.
inline bool click(const QString& display, QPoint at, int count = 1)
{
    return huxdesktop::xdotool(display,
        { "mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.3", "click", "--repeat",
            QString::number(count), "1", "sleep", "0.7" });
}

// The page's grey header and the light grey band of a category, whose rows only a category with
// devices shows (the other categories stay hidden); the top of each band of light grey in *bands.
inline bool showsDeviceList(const QImage& shot, QVector<int>* bands = nullptr)
{
    const QRect page(340, 80, 1560, 900);
    bool header = false;
    bool inBand = false;
    QVector<int> found;
    for (int y = page.top(); y < page.bottom(); ++y) {
        const QRgb left = shot.pixel(page.left() + 40, y);
        const QRgb right = shot.pixel(page.right() - 40, y);
        header = header
            || (huxcolourdesk::nearColour(left, qRgb(105, 105, 105), 4)
                && huxcolourdesk::nearColour(right, qRgb(105, 105, 105), 4));
        // Right of the category names, which would break the band.
        const bool band = huxcolourdesk::nearColour(shot.pixel(page.center().x(), y), qRgb(192, 192, 192), 4)
            && huxcolourdesk::nearColour(right, qRgb(192, 192, 192), 4);
        if (band && !inBand)
            found << y;
        inBand = band;
    }
    if (bands)
        *bands = found;
    return header && !found.isEmpty();
}

// Configuration, administrator mode (no password is set), then "I/O boards & other hardware" under
// "Hardware configuration" of the tree until the device list shows; the last screenshot in *shot.
inline bool openDeviceList(const QString& display, const huxdesktop::WindowManagerProcess& openbox, QImage* shot)
{
    if (!click(display, { 928, 17 }) || !huxcolourdesk::hand::chooseFromMenu(display, { 1775, 26 }, { 1779, 38 }))
        return false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (!huxconfigtree::chooseRow(display, openbox, "I/O boards & other hardware"))
            continue;
        QDeadlineTimer deadline = hux_test::scaledDeadline(5000);
        do {
            *shot = openbox.screenshot();
            if (showsDeviceList(*shot))
                return true;
            QThread::msleep(200);
        } while (!deadline.hasExpired());
    }
    return false;
}

} // namespace huxhardwarelist
