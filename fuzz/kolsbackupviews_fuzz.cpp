// The backup GUI over what the backup manager and the scheduler may send: a queue's state answer and
// a run of task-state notifications into the queue view (rows updated, moved last, the table
// rebuilt), and a KolsBackupGetSchedulerAction answer (configuration, server list, a server's
// schema) into the backup action's view.
// Input: the first byte picks the view (even: the queue, odd: the action); then two bytes of length
// (little-endian) of the first part and the rest. Queue: the binary KolsBackupTaskState response,
// then binary KolsBackupTaskStateNotify records one after the other. Action: the binary
// KolsBackupGetSchedulerAction response, then the rest as a schema text (UTF-8).

#include "qkolsbackupconfigurationview.h"
#include "qkolsbackupscheduleractionconfigview.h"

#include "../tests/support/fakeapp.h"
#include "../tests/support/fakehux.h"
#include "devices/qdevicemanager.h"
#include "kolsbackup/qkolsbackupmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "qassert.h"
#include "qbinio.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>

#include <cstdint>

namespace {

void quiet(const char*, const char*, int) { }

class Root : public FakeHux
{
public:
    IfApp* core() override { return app; }
    IfApp* app = nullptr;
};

struct Views
{
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QDeviceManager devices { &main, &objects, nullptr };
    Root root;
    std::unique_ptr<QKolsBackupConfigurationView> queue;
    std::unique_ptr<QKolsBackupSchedulerActionConfigView> action;

    Views()
    {
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setDevices(&devices);
        root.app = &app;
        // No manager and no scheduler object: the views take what they are handed only.
        queue.reset(new QKolsBackupConfigurationView(
            &root, QStringLiteral("KolsBackupConfig"), nullptr, nullptr, {}));
        action.reset(new QKolsBackupSchedulerActionConfigView(
            &root, QStringLiteral("KolsBackupSchedulerActionConfigView"), nullptr, nullptr, {}));
    }
};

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
    static Views* views = new Views;
    if (size < 3)
        return 0;
    const size_t first = qMin<size_t>(size - 3, size_t(data[1]) | (size_t(data[2]) << 8));
    const QByteArray head(reinterpret_cast<const char*>(data + 3), int(first));
    const QByteArray rest(reinterpret_cast<const char*>(data + 3 + first), int(size - 3 - first));
    if (data[0] % 2 == 0) {
        QKolsBackupTaskStateRes answer;
        QBinIoReader reader(head);
        qBinRead(reader, answer);
        QTableWidget* table = views->queue->table();
        table->clearContents();
        table->setRowCount(0);
        views->queue->showTasks(answer.status);
        QBinIoReader notes(rest);
        while (!notes.atEnd()) {
            QKolsBackupTaskStateNotify note;
            const qint64 before = notes.position();
            if (!qBinReadField(notes, note) || notes.position() == before)
                break;
            views->queue->applyTaskState(note.state);
        }
        // Every row still has its id and its progress bar.
        for (int r = 0; r < table->rowCount(); ++r)
            if (!table->item(r, QKolsBackupConfigurationView::IdColumn)
                || !table->cellWidget(r, QKolsBackupConfigurationView::ProgressColumn))
                abort();
    } else {
        QKolsBackupGetSchedulerActionRes answer;
        QBinIoReader reader(head);
        qBinRead(reader, answer);
        views->action->showConfig(answer);
        views->action->showSchema(QString::fromUtf8(rest));
        (void)views->action->task();
    }
    return 0;
}
