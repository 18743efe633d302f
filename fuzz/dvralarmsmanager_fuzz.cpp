// Hostile alarm events at the alarm manager and the tiles of the unhandled list: any list of
// recorder events an alarm engine sends (flags near the 64-bit limits, huge texts, any type and
// value) is taken as notifications and current alarms and shown as tiles, without a crash; the
// history only grows by entries of the current alarm, and a tile's countdown shows exactly in the
// last 15 minutes before a positive expiry.

#include "fakehux.h"
#include "dvralarms/qdvralarmmessages.h"
#include "qdvralarmitem.h"
#include "qdvralarmmanager.h"
#include "qunhandledalarmslistview.h"
#include "recordfuzz.h"
#include "texts/qtimestamp.h"

#include "interfaces/huxinterface.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

// A GUI root without services (the tests' root with none set): the manager binds to nothing and
// sends nothing.
using NoServices = FakeHux;

struct World
{
    NoServices hux;
    QDvrAlarmManager* manager = nullptr;
    QUnhandledAlarmsListView* view = nullptr;
};

// Made once and kept to the end: a QApplication destroyed by the exit handlers outlives the Qt
// statics it needs.
World& world()
{
    static World* w = nullptr;
    if (!w) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "dvralarmsmanager_fuzz";
        static char* argv[] = { name, nullptr };
        new QApplication(argc, argv);
        w = new World;
        w->manager = new QDvrAlarmManager(&w->hux, QStringLiteral("object.alarms..centralServer"));
        w->manager->setSoundPlayer([](const QString&) { return true; });
        w->view = new QUnhandledAlarmsListView(
            w->manager, &w->hux, QStringLiteral("UnhandledAlarmsListView"), nullptr, nullptr, QContextData());
    }
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&RecordFuzz::quiet), true);
    (void)silenced;
    QDvrAlarmsGetUnhandledListRes res;
    QBinIoReader reader(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    if (!reader.read(res))
        return 0;
    World& w = world();
    w.manager->clearCurrentAlarm();
    for (const QDvrEvent& event : res.events) {
        const int before = w.manager->currentAlarmHistory().size();
        const QDvrEvent current = w.manager->currentAlarm();
        w.manager->handleDvrEvent(event);
        const bool joins = event.type == 101 && current.type == 100 && event.flags == current.id;
        RecordFuzz::check(w.manager->currentAlarmHistory().size() == before + (joins ? 1 : 0));

        const bool taken = w.manager->setCurrentAlarm(event);
        RecordFuzz::check(!taken || w.manager->currentAlarm().id == event.id);
        RecordFuzz::check(w.manager->hasCurrentAlarm() == (w.manager->currentAlarm().type == 100));

        QDvrAlarmItem tile(&w.hux, w.manager);
        tile.setAlarm(event);
        const qint64 now = QTimestamp::now();
        tile.updateExpiry();
        if (event.flags <= 0 || event.flags - now >= 900000 + 1000)
            RecordFuzz::check(!tile.texts().expireShown);
        else if (event.flags - now < 900000 - 1000)
            RecordFuzz::check(tile.texts().expireShown);
        tile.resize(352, 159);
        tile.grab();
    }
    w.view->refreshAlarmsWidget();
    return 0;
}
