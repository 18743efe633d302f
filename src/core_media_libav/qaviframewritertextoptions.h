#pragma once

#include <QtCore/QString>
#include <QtCore/QtGlobal>

// The text overlay of a video export as the recording-server client's export request carries it.
struct QKolsAviTextOptions
{
    // ARGB.
    quint32 color = 0xff00ff00u;
    QString fontFamily = QStringLiteral("Arial");
    // Draw the point-of-sale receipts the frames carry.
    bool drawPOS = true;
    QString textLeft;
    QString textRight;
    QString textTop;
    QString textBottom;
};
