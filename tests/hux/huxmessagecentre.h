// The message centre of the real program as the roads see it on a screenshot: the window in which a
// task's "Show message" action shows its text.
#pragma once

#include <QtGui/QColor>
#include <QtGui/QImage>

namespace huxmessagecentre {

// The centre's window: from its top strip, drawn in the centre's own colour, to the black strip at
// its foot; empty while no message is shown.
inline QRect messageWindow(const QImage& shot)
{
    const QRgb strip = QColor::fromHsv(45, 211, 211).rgb();
    QRect top;
    for (int y = 0; y < shot.height() && top.isEmpty(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != strip)
                continue;
            int right = x;
            while (right + 1 < shot.width() && shot.pixel(right + 1, y) == strip)
                ++right;
            if (right - x >= 20) {
                top = QRect(QPoint(x, y), QPoint(right, y));
                break;
            }
            x = right;
        }
    }
    if (top.isEmpty())
        return {};
    const int x = top.left() + 2;
    for (int y = top.top() + 6; y < shot.height(); ++y) {
        if (qGray(shot.pixel(x, y)) < 8)
            return QRect(top.left() - 1, top.top() - 1, top.width() + 2, y + 6 - top.top());
    }
    return {};
}

} // namespace huxmessagecentre
