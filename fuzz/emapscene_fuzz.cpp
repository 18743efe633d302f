#include "fakehux.h"
#include "interfaces/huxinterface.h"
#include "emaps/qemapgraphicsitem.h"
#include "emaps/qemapgraphicszoneitem.h"
#include "emaps/qemapscene.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QDataStream>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryFile>
#include <QtGui/QColor>
#include <QtGui/QPolygonF>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// A GUI root with no services (the tests' root with none set): the scene and its items must cope
// with every one missing.
using NoServices = FakeHux;

// An e-map's group as the INI file brings it, writable so that a save after the load runs too.
class IniGroup : public GlobalSettingsInterface
{
public:
    void setParent(QObject*) override { }
    void removeGroup(const QString&) override { }
    void setValue(const QString& key, const QVariant& value) override { m_values.insert(key, value); }
    QVariant value(const QString& key, const QVariant& def) override { return m_values.value(key, def); }
    void setValues(const QHash<QString, QVariant>& values) override { m_values = values; }
    QHash<QString, QVariant> values() override { return m_values; }
    void setObject(PersistentObjectInterface* object) override { m_object = object; }
    GlobalSettingsInterface* subgroup(const QString&) override { return nullptr; }
    bool save() override { return m_object && m_object->save(this); }
    void load() override
    {
        if (m_object)
            m_object->load(this);
    }
    bool setModified() override { return true; }
    void setValid() override { }
    bool hasPendingChanges() override { return false; }
    bool isDeleted() override { return false; }
    bool lockForWrite() override { return true; }
    bool commit() override { return true; }
    bool canLockForWrite() override { return true; }
    bool isLockedForWrite() override { return true; }
    QStringList allKeys() override { return m_values.keys(); }

    QHash<QString, QVariant> m_values;
    PersistentObjectInterface* m_object = nullptr;
};

const char* const Keys[] = { "objects", "rotations", "positions", "angles", "radiuses", "zonePolygons", "zoneColors",
    "zoneObjects" };

// Reads little pieces off the input: the typed entries that Qt's INI encoding could hold.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    bool atEnd() const { return m_at >= m_bytes.size(); }
    quint8 byte() { return atEnd() ? 0 : quint8(m_bytes.at(m_at++)); }
    double real()
    {
        double d = 0;
        const QByteArray part = m_bytes.mid(m_at, sizeof d);
        m_at += part.size();
        std::memcpy(&d, part.constData(), size_t(part.size()));
        return d;
    }
    QPointF point()
    {
        const double x = real();
        return QPointF(x, real());
    }
    QVariant entry()
    {
        switch (byte() % 9) {
        case 0: return real();
        case 1: return int(qint8(byte())) * 7;
        case 2: return point();
        case 3: {
            QPolygonF polygon;
            const int count = byte() * 5;
            for (int i = 0; i < count && !atEnd(); ++i)
                polygon << point();
            return QVariant::fromValue(polygon);
        }
        case 4: return QColor(byte(), byte(), byte(), byte());
        case 5: return QString::fromLatin1(m_bytes.mid(m_at, byte() % 24));
        case 6: return QStringList({ QStringLiteral("video.1"), QStringLiteral("zone.2") });
        case 7: return QVariant();
        default: return QVariantList({ real(), point() });
        }
    }

private:
    QByteArray m_bytes;
    int m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void) app;
    return 0;
}

// Split at NULs: INI text of the e-map's group, typed entries for the eight keys, background bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QList<QByteArray> parts = bytes.split('\0');

    auto* group = new IniGroup;
    {
        QTemporaryFile file;
        if (!file.open())
            return 0;
        // Qt's own decoding of "@Variant(" values trusts the stored list count (a count of 2^32-1
        // allocates that much); that is Qt's reader, not ours, so those lines stay out here and the
        // typed entries below stand for what they could hold.
        QByteArray kept = "[g]\n";
        for (const QByteArray& line : parts.value(0).split('\n'))
            if (!line.contains("@Variant("))
                kept += line + '\n';
        file.write(kept);
        file.close();
        QSettings ini(file.fileName(), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("g"));
        for (const char* key : Keys)
            if (ini.contains(QLatin1String(key)))
                group->m_values.insert(QLatin1String(key), ini.value(QLatin1String(key)));
    }
    Reader reader(parts.value(1));
    while (!reader.atEnd()) {
        const QString key = QLatin1String(Keys[reader.byte() % 8]);
        QVariantList list = group->m_values.value(key).toList();
        list << reader.entry();
        group->m_values.insert(key, list);
    }

    NoServices app;
    QEmapScene scene(&app, group, QStringLiteral("emap.fuzz"));
    scene.objectIds();
    scene.findItemAt(QPointF(10, 10));
    scene.updateSceneRect();
    group->save();

    const QImage background = QEmapScene::decodeBackground(parts.mid(2).join('\0'));
    if (!background.isNull() && (background.width() > QEmapScene::MaxBackgroundSide
            || background.height() > QEmapScene::MaxBackgroundSide))
        __builtin_trap();
    return 0;
}
