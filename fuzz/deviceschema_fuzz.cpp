// Loads arbitrary bytes as a device schema document from a peer, into a device of a device manager
// (so that children are created and registered), then writes it out again in every form. A document
// that loads must write a schema that loads back to the same text.

#include "qassert.h"
#include "devices/qdeviceinfo.h"
#include "devices/qdevicemanager.h"

#include <QtCore/QJsonDocument>
#include <QtXml/QDomDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Keeps the change notifications it is given and drops them unrun: the fuzzer has no event loop.
class DroppingScheduler : public IfTaskScheduler
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfTaskScheduler, IfTaskQueue, IfUnknownInterface>(this, iid, out);
    }
    bool isConcurrent() const override { return false; }
    bool invoke(IfTask* task) override { return queue(task); }
    bool queue(IfTask* task) override
    {
        m_tasks.emplace_back(task);
        return true;
    }
    bool schedule(qint64, IfTask* task) override { return queue(task); }
    void clear() { m_tasks.clear(); }

private:
    std::vector<QIfPtr<IfTask>> m_tasks;
};

void quiet(const char*, const char*, int) { }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QAssertSink previous = qSetAssertSink(&quiet);
    (void)previous;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));

    DroppingScheduler scheduler;
    {
        QDeviceManager manager(&scheduler, nullptr, nullptr);
        IfDeviceInfo* raw = nullptr;
        check(manager.device(QStringLiteral("srv"), &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        if (device->loadSchema(text)) {
            const QString written = device->schema();
            IfDeviceInfo* copyRaw = nullptr;
            check(manager.createDetachedDevice(QStringLiteral("srv"), &copyRaw));
            const QIfPtr<IfDeviceInfo> copy = QIfPtr<IfDeviceInfo>::adopt(copyRaw);
            check(copy->loadSchema(written));
            check(copy->schema() == written);
            (void)QJsonDocument(device->toJson()).toJson(QJsonDocument::Compact);
            (void)device->allObjects(true);

            QDomDocument document;
            QDomElement root = document.createElement(QStringLiteral("tree"));
            document.appendChild(root);
            QDeviceTreeOptions options;
            options.configuration = size % 2 == 0;
            options.categories = size % 3 == 0;
            options.typeNodes = true;
            options.streamKinds = 3;
            device->buildTree(QString(), root, options);
            device->setOnline(true);
            QDeviceTreeOptions managerOptions;
            managerOptions.centralTree = false;
            manager.tree(QString(), QString(), root, managerOptions);
            manager.schemaToTree(written, root);
        }
    }
    scheduler.clear();
    return 0;
}
