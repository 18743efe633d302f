#include "video/layers/qvideolayeractions.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QVariant>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The action panel's four stored lists as an edited or damaged layout file may hold them: each
// input line is one list ("columns", "rows", "actions", "buttonStyles"), its items separated by
// ','; an item starting with '#' is a number, one starting with '[' a nested list, the rest text.
// The last 32 bytes, read as four doubles, also give a point and a display size for the cell.
namespace {

QVariant item(const QByteArray& text)
{
    if (text.startsWith('#'))
        return QVariant(text.mid(1).toLongLong());
    if (text.startsWith('['))
        return QVariantList { QString::fromUtf8(text.mid(1)) };
    return QVariant(QString::fromUtf8(text));
}

QVariant list(const QByteArray& line)
{
    if (line.isEmpty())
        return QVariant();
    QVariantList values;
    for (const QByteArray& part : line.split(','))
        values << item(part);
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    QList<QByteArray> lines = input.split('\n');
    while (lines.size() < 4)
        lines << QByteArray();
    const QList<QVideoLayerActions::Entry> panel =
        QVideoLayerActions::parsePanel(list(lines[0]), list(lines[1]), list(lines[2]), list(lines[3]));
    for (const QVideoLayerActions::Entry& e : panel) {
        if (e.cell.x() < 0 || e.cell.y() < 0 || e.cell.x() >= QVideoLayerActions::Columns ||
            e.cell.y() >= QVideoLayerActions::Rows || e.style < 0 || e.style > 2)
            std::abort();
    }
    double v[4];
    if (size >= sizeof v) {
        std::memcpy(v, data + size - sizeof v, sizeof v);
        QVideoLayerActions::cellAt(QPointF(v[0], v[1]), QSizeF(v[2], v[3]));
    }
    return 0;
}
