// The device-list and schema replies of a server through the test window's fill of its two
// selectors: the first half of the input as the device list, the rest as the schema read into a
// detached description; whatever parses fills a device and an object selector.

#include "qassert.h"
#include "devices/qdevicemanager.h"
#include "interfaces/iftask.h"
#include "qtestcorehttp.h"
#include "widgets/qxmlcombobox.h"

#include <QtWidgets/QApplication>
#include <QtXml/QDomDocument>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static QXmlComboBox* devices = new QXmlComboBox;
    static QXmlComboBox* objects = new QXmlComboBox;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const int half = input.size() / 2;
    QDomDocument list;
    if (QTestCoreHttp::deviceItems(input.left(half), &list)) {
        devices->setContent(list.documentElement(), false, false);
        (void)devices->selectedObject();
    }
    DroppingScheduler scheduler;
    {
        QDeviceManager manager(&scheduler, nullptr, nullptr);
        QDomDocument items;
        QTestCoreHttp::objectItems(&manager, input.mid(half), &items);
        objects->setContent(items.documentElement(), false, false);
        if (objects->count() > 0)
            (void)objects->objectAt(0);
    }
    scheduler.clear();
    return 0;
}
