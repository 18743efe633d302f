#include "qgriddata.h"
#include "qgridtypes.h"
#include "settingsinterface.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryFile>
#include <QtGui/QGuiApplication>

#include <cstddef>
#include <cstdint>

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
        // rectangle list is built from the last part (after a second NUL), four bytes per rectangle.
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
            const QByteArray raw = rest.mid(second + 1).left(4 * 256);
            QVariantList rects;
            for (int i = 0; i + 3 < raw.size(); i += 4)
                rects.append(QRect(qint8(raw[i]), qint8(raw[i + 1]), qint8(raw[i + 2]), qint8(raw[i + 3])));
            group.setValue(QStringLiteral("gridData"), rects);
        }
        grid->loadGridData(&group);
        const int count = grid->rects().size();
        grid->setRect(0, QRect(0, 0, 2, 2));
        grid->checkRect(count - 1, QRect(1, 1, 1, 1));
        grid->saveGridData(&group);
    }
    return 0;
}
