#include "layouts/qgriddata.h"
#include "layouts/qgridtypes.h"
#include "video/qvideodisplaygeometry.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryFile>
#include <QtGui/QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <climits>
#include <cstring>

namespace {

// A layout's group as an INI file brings it: only the values matter to a grid.
class IniGroup : public GlobalSettingsInterface
{
public:
    void setParent(QObject*) override {}
    void removeGroup(const QString&) override {}
    void setValue(const QString& key, const QVariant& value) override { m_values.insert(key, value); }
    QVariant value(const QString& key, const QVariant& def) override { return m_values.value(key, def); }
    void setValues(const QHash<QString, QVariant>& values) override { m_values = values; }
    QHash<QString, QVariant> values() override { return m_values; }
    void setObject(PersistentObjectInterface*) override {}
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override { return true; }
    void load() override {}
    bool setModified() override { return true; }
    void setValid() override {}
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return true; }
    bool commit() override { return true; }
    bool canLockForWrite() override { return true; }
    bool isLockedForWrite() override { return false; }
    QStringList allKeys() override { return m_values.keys(); }

    QHash<QString, QVariant> m_values;
};

// What a loaded grid always is: one entry per cell, shown areas inside the grid (apart, when they
// came from a stored list: a grid types file is the program's own) and pixels of a display within
// the display.
void checkGrid(QGridData& grid, bool apart)
{
    const QSize size = grid.size();
    const QRect cells(QPoint(0, 0), size);
    if (size.isEmpty() || grid.rects().size() != size.width() * size.height())
        abort();
    const QRect display(0, 0, 1921, 1081);
    for (int i = 0; i < grid.rects().size(); ++i) {
        const QRect r = grid.rects().at(i);
        if (r.isNull())
            continue;
        if (!r.isValid() || (r & cells) != r)
            abort();
        for (int j = 0; apart && j < i; ++j)
            if (grid.rects().at(j).intersects(r))
                abort();
        const QRect pixels = QVideoDisplayGeometry::mapFromGrid(r, display.size(), size, 1);
        if (!pixels.isNull() && (pixels & display) != pixels)
            abort();
    }
}

} // namespace

// The grid icons are painted, which needs a GUI application; the offscreen platform suffices.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void) app;
    return 0;
}

// A grid types file, a layout's stored group (INI text) and its rectangles, split at NULs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const int split = bytes.indexOf('\0');
    const QByteArray xml = split < 0 ? bytes : bytes.left(split);
    QGridTypes types;
    types.loadFrom(xml, nullptr);
    QGridData* grid = types.gridDataObject(QStringLiteral("layout.grid2x2c4"));
    if (!grid)
        grid = types.gridDataObject(QStringLiteral("layout.grid1x1"));
    if (split >= 0 && grid) {
        QTemporaryFile file;
        if (!file.open())
            return 0;
        // Qt's own decoding of "@Variant(" values trusts the stored list count (a count of 2^32-1
        // allocates that much); that is Qt's reader, not ours, so those lines stay out and the
        // rectangle list is built from the last part (after a second NUL).
        const QByteArray rest = bytes.mid(split + 1);
        const int second = rest.indexOf('\0');
        QByteArray text = second < 0 ? rest : rest.left(second);
        QByteArray kept;
        for (const QByteArray& line : text.split('\n'))
            if (!line.contains("@Variant("))
                kept += line + '\n';
        file.write(kept);
        file.close();
        QSettings ini(file.fileName(), QSettings::IniFormat);
        IniGroup group;
        for (const QString& key : ini.allKeys())
            group.setValue(key, ini.value(key));
        if (second >= 0) {
            // The first byte chooses the form: small rectangles (four signed bytes, up to 4096), or
            // full ones (four 32-bit ints, up to 4096), each list repeated so that a stored list
            // can run far past any grid's cells.
            const QByteArray raw = rest.mid(second + 1);
            const bool full = !raw.isEmpty() && (raw[0] & 1);
            const int repeat = raw.isEmpty() ? 1 : 1 + (quint8(raw[0]) >> 1) * 64;
            const QByteArray body = raw.mid(1).left(full ? 16 * 4096 : 4 * 4096);
            QVariantList rects;
            const auto int32 = [&body](int at) {
                qint32 v = 0;
                memcpy(&v, body.constData() + at, sizeof v);
                return v;
            };
            for (int n = 0; n < repeat && rects.size() < 20000; ++n) {
                if (full) {
                    for (int i = 0; i + 15 < body.size(); i += 16) {
                        // QRect(x, y, w, h) works out x + w - 1 in int: sizes that overflow it are no
                        // rectangle Qt can make, so they are not stored.
                        const qint64 x = int32(i), y = int32(i + 4), w = int32(i + 8), h = int32(i + 12);
                        if (x + w > INT_MAX || x + w - 1 < INT_MIN || y + h > INT_MAX || y + h - 1 < INT_MIN)
                            continue;
                        rects.append(QRect(int(x), int(y), int(w), int(h)));
                    }
                } else {
                    for (int i = 0; i + 3 < body.size(); i += 4)
                        rects.append(QRect(qint8(body[i]), qint8(body[i + 1]), qint8(body[i + 2]), qint8(body[i + 3])));
                }
            }
            group.setValue(QStringLiteral("gridData"), rects);
        }
        const QList<QRect> before = grid->rects();
        grid->loadGridData(&group);
        const QList<QRect> stored = [&group] {
            QList<QRect> list;
            for (const QVariant& v : group.value(QStringLiteral("gridData"), QVariant()).toList())
                list.append(v.toRect());
            return list;
        }();
        const QList<QRect>& now = grid->rects();
        const int common = qMin(now.size(), stored.size());
        checkGrid(*grid, now != before && now.mid(0, common) == stored.mid(0, common));
        const int count = grid->rects().size();
        grid->setRect(0, QRect(0, 0, 2, 2));
        grid->checkRect(count - 1, QRect(1, 1, 1, 1));
        checkGrid(*grid, false);
        grid->saveGridData(&group);
    }
    return 0;
}
