// The hardware manager view's tree state built from arbitrary binary answers of its five list
// commands (category, type, device, channel and state lists, each prefixed by its 32-bit length),
// with every device schema and the channel list's schema loaded into detached devices.

#include "manager/qhardwaremanagerstate.h"

#include "devices/qdevicemanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/iftask.h"
#include "qassert.h"
#include "qbinio.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" const char* __lsan_default_suppressions() { return "leak:libQt5Core.so\n"; }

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

private:
    std::vector<QIfPtr<IfTask>> m_tasks;
};

void quiet(const char*, const char*, int) { }

QByteArray nextChunk(const uint8_t*& data, size_t& size)
{
    if (size < 4)
        return QByteArray();
    quint32 length = 0;
    std::memcpy(&length, data, 4);
    data += 4;
    size -= 4;
    const size_t take = std::min<size_t>(length, size);
    QByteArray chunk(reinterpret_cast<const char*>(data), int(take));
    data += take;
    size -= take;
    return chunk;
}

template <class T> bool read(const QByteArray& bytes, T* record)
{
    QBinIoReader reader(bytes);
    return reader.read(*record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QAssertSink previous = qSetAssertSink(&quiet);
    (void)previous;
    DroppingScheduler scheduler;
    QDeviceManager devices(&scheduler, nullptr, nullptr);
    QHardwareManagerState state;

    QHardwareCategoryListRes categories;
    if (read(nextChunk(data, size), &categories))
        state.setCategories(categories.categoryList);
    QHardwareTypeListRes types;
    if (read(nextChunk(data, size), &types))
        state.setTypes(types.hardwareTypeList);
    QHardwareDeviceListRes list;
    if (read(nextChunk(data, size), &list))
        state.setDevices(list.hardwareDeviceList);
    QHardwareChannelListRes channels;
    IfDeviceInfo* raw = nullptr;
    QIfPtr<IfDeviceInfo> channelDevice;
    if (read(nextChunk(data, size), &channels) && devices.createDetachedDevice(channels.deviceId, &raw)) {
        channelDevice = QIfPtr<IfDeviceInfo>::adopt(raw);
        channelDevice->loadSchema(channels.deviceSchema);
        state.setConnections(channels.channelList);
        state.setMaxVideoChannelCount(channels.maxVideoChannelCount);
    }
    QHardwareStateListRes states;
    const bool haveStates = read(nextChunk(data, size), &states);

    const auto index = QHardwareManagerState::stateIndex(haveStates ? states.stateList : QList<QHardwareChannelState>());
    const QHash<QString, int> connected = state.connectionIndex();
    for (const QHardwareTreeCategory& category : state.buildTree(&devices)) {
        for (const QHardwareTreeDevice& device : category.devices) {
            (void)hardwareStatusCell(index, QHardwareManagerState::stateKey({ QString(), device.data.hardwareId, 0 }),
                true, false, QString());
            for (const QHardwareTreeChannel& c : device.channels) {
                const QHardwareChannel hc { c.type, device.data.hardwareId, c.number };
                const int n = state.connectedDeviceChannel(hc);
                // The view links its rows through the index: it must answer as the search does.
                if (!c.type.contains(QLatin1Char('@'))
                    && connected.value(QHardwareManagerState::stateKey(hc), -1) != n)
                    std::abort();
                (void)state.connectedHardwareChannel(c.type, n);
                (void)hardwareStatusCell(index, QHardwareManagerState::stateKey(hc), false, n < 0, QString());
                if (channelDevice) {
                    const int limit = c.type == QLatin1String("video") ? state.maxVideoChannelCount() : 9999;
                    const int rows = QHardwareManagerState::channelRowCount(channelDevice->mask(c.type, 3, -1), limit);
                    if (rows < 1 || rows > std::max(1, limit))
                        std::abort();
                }
            }
        }
    }
    return 0;
}
