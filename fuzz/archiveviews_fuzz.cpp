// The local archive views over what the storage and status objects may answer: a channel-list text
// into the storage view's tree and the action dialog's camera list, and the status and
// configuration answers through the texts the views derive and the storage view's path table.
// Input: the first byte picks the part (even: the channel list, as UTF-8 after it; odd: two bytes of
// length (little-endian) of a binary ArchiveGetStatus response, then a binary ArchiveGetConfig
// response).

#include "qarchiveschedulerconfigview.h"
#include "qarchivestorageview.h"
#include "qarchiveviewsupport.h"

#include "../tests/support/fakeapp.h"
#include "../tests/support/fakehux.h"
#include "archive/qarchivemessages.h"
#include "objects/qcoreobjectmanager.h"
#include "qassert.h"
#include "qbinio.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>

#include <cstdint>
#include <memory>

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
    FakeApp app;
    QCoreObjectManager objects;
    Root root;
    std::unique_ptr<QArchiveStorageView> storage;
    std::unique_ptr<QArchiveSchedulerConfigView> action;

    Views()
    {
        app.setName(QStringLiteral("hux"));
        app.setObjects(&objects);
        root.app = &app;
        // No storage or status object: the views show only what they are handed.
        storage.reset(new QArchiveStorageView(&root,
            QStringLiteral("ArchiveStorageView.object.archive.local.storage..hux"), nullptr, nullptr, {}));
        action.reset(new QArchiveSchedulerConfigView(
            &root, QStringLiteral("ArchiveSchedulerConfig"), nullptr, nullptr, {}));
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
    if (size < 1)
        return 0;
    using namespace QArchiveViewSupport;
    if (data[0] % 2 == 0) {
        const QString channels = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
        views->storage->fillChannels(channels);
        views->action->fillChannels(channels);
        return 0;
    }
    if (size < 3)
        return 0;
    const size_t first = qMin<size_t>(size - 3, size_t(data[1]) | (size_t(data[2]) << 8));
    // The readers keep a reference to their bytes.
    const QByteArray statusBytes(reinterpret_cast<const char*>(data + 3), int(first));
    const QByteArray configBytes(reinterpret_cast<const char*>(data + 3 + first), int(size - 3 - first));
    QArchiveGetStatusRes status;
    QBinIoReader statusReader(statusBytes);
    qBinRead(statusReader, status);
    QArchiveGetConfigRes config;
    QBinIoReader configReader(configBytes);
    qBinRead(configReader, config);

    const qint64 now = 1767000000000;
    (void)storageSizeText(status.archiveSize);
    (void)storageDurationText(status.time1, now);
    (void)statusSizeText(status.archiveSize);
    (void)statusDurationText(status.time1, now);
    const Duration d = durationOf(status.time1, now);
    const int used = usedPercent(status.freePercent);
    if (d.days < 0 || d.hours < 0 || d.hours > 23 || used < 0 || used > 100)
        abort();
    views->storage->fillPaths(config.locationPaths, config.pathSizesMb);
    QTableWidget* table = views->storage->tableWidget();
    // Lists of different lengths leave the table empty; otherwise one row per path with its size.
    const int expected
        = config.locationPaths.size() == config.pathSizesMb.size() ? config.locationPaths.size() : 0;
    if (table->rowCount() != expected)
        abort();
    for (int r = 0; r < table->rowCount(); ++r) {
        if (views->storage->sizeMbAt(r) != config.pathSizesMb.at(r))
            abort();
        if (sizeDialogStartGb(config.pathSizesMb.at(r)) < 0)
            abort();
    }
    return 0;
}
