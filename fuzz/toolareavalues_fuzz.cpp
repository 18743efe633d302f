#include "views/qtoolareaview.h"

#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A tool area's stored group as INI text ("types", "rects" as "@Rect(x y w h)", "styles"), then,
// after a NUL, the values of a drag: text, hotspot x and y, width, height and style, one per line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const int split = bytes.indexOf('\0');
    QTemporaryFile file;
    if (!file.open())
        return 0;
    // Qt's own "@Variant(" decoding trusts stored counts; those lines stay out (Qt's reader, not ours).
    QByteArray kept;
    for (const QByteArray& line : (split < 0 ? bytes : bytes.left(split)).split('\n'))
        if (!line.contains("@Variant("))
            kept += line + '\n';
    file.write(kept);
    file.close();
    QSettings ini(file.fileName(), QSettings::IniFormat);
    QStringList skipped;
    const auto items = QToolAreaValues::readStored(ini.value(QStringLiteral("types")), ini.value(QStringLiteral("rects")),
        ini.value(QStringLiteral("styles")), &skipped);
    for (const auto& item : items) {
        // Every kept place has pixel geometry without overflow.
        const QRect pixels = QToolAreaView::pixelRect(item.rect);
        if (item.type.isEmpty() || pixels.width() < 0 || item.style < -1 || item.style > 4)
            std::abort();
    }
    if (split < 0)
        return 0;
    const QList<QByteArray> lines = bytes.mid(split + 1).split('\n');
    const char* const formats[] = { "text/plain", "application/x-hotspot-x", "application/x-hotspot-y",
        "application/x-object-width", "application/x-object-height", "application/x-toolbutton-style" };
    QMimeData mime;
    for (int i = 0; i < 6 && i < lines.size(); ++i)
        mime.setData(QLatin1String(formats[i]), lines.at(i));
    const QToolAreaValues::DropValues drop = QToolAreaValues::readDrop(&mime);
    const QPoint cell = QToolAreaValues::cellAt(QPoint(int(size % 5000), int(size % 700)), drop.hotspot);
    if (!drop.size.isEmpty())
        (void) QToolAreaView::pixelRect(QRect(cell, drop.size));
    return 0;
}
