// The server controller's tree as the "Show camera" quick-access list reads it: every camera of each
// recording server the tree names, against a device manager that knows two servers.
#include "interfaces/ifdeviceinfo.h"
#include "devices/qdevicemanager.h"
#include "devices/qdeviceschema.h"
#include "layouts/quickaccess/qquickaccessdeviceitems.h"
#include "files/qsystemreport.h"

#include <QtCore/QBitArray>
#include <QtXml/QDomDocument>

#include <cstddef>
#include <cstdint>

namespace {

const QStringList& known()
{
    static const QStringList ids { QStringLiteral("kols.1"), QStringLiteral("kols.2") };
    return ids;
}

QDeviceManager& devices()
{
    static QDeviceManager* manager = [] {
        auto* made = new QDeviceManager(nullptr, nullptr, nullptr);
        for (const QString& id : known()) {
            IfDeviceInfo* raw = nullptr;
            if (!made->device(id, &raw) || !raw)
                __builtin_trap();
            raw->setOnline(true);
            raw->setName(QStringLiteral("Server ") + id);
            raw->setMask(QStringLiteral("video"), QBitArray(3, true), 1, -1);
            raw->release();
        }
        return made;
    }();
    return *manager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QDeviceManager& registry = devices();
    QDomDocument out;
    QDomElement parent = out.createElement(QStringLiteral("item"));
    const QStringList names = QQuickAccessItemShowCamera::writeCameras(text, &registry, parent);
    // One entry per kept name, in the same order, each a live camera of a recording server.
    QStringList written;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        written << e.attribute(QStringLiteral("object"));
        if (!e.attribute(QStringLiteral("text")).contains(QLatin1String(" - ")))
            __builtin_trap();
    }
    if (written != names)
        __builtin_trap();
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String("video..live..")) || !name.contains(QLatin1String("..kols.")))
            __builtin_trap();
    }
    // The lookups register the servers they name: forget all but the two known ones, so that runs
    // do not pile up devices.
    QDomDocument tree;
    if (QDeviceSchema::parse(text, tree)) {
        for (const QString& id : elementObjects(tree.firstChildElement(), true))
            if (!known().contains(id) && id.startsWith(QLatin1String("kols.")) && !id.contains(QLatin1String("..")))
                registry.removeDevice(id);
    }
    return 0;
}
