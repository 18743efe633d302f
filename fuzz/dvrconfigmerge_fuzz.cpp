// The server database page's merge of status replies: whatever list a central server sends, the
// page holds one row per server id, and rows only ever grow until the list is refreshed.

#include "config/qdvrconfigmessages.h"
#include "config/qdvrconfigurationmanagerview.h"
#include "recordfuzz.h"

#include <QtCore/QSet>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>


RECORD_FUZZ_LEAK_SUPPRESSIONS

namespace {

// Made once and kept to the end: a QApplication destroyed by the exit handlers outlives the Qt
// statics it needs.
QDvrConfigurationManagerView* page()
{
    static QDvrConfigurationManagerView* view = nullptr;
    if (!view) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "dvrconfigmerge_fuzz";
        static char* argv[] = { name, nullptr };
        new QApplication(argc, argv);
        view = new QDvrConfigurationManagerView(
            nullptr, QStringLiteral("DvrConfigurationManagerView"), nullptr, nullptr, QContextData(), nullptr);
    }
    return view;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Hostile lengths are expected here; their assertion lines would only flood the log.
    static const bool silenced = (qSetAssertSink(&RecordFuzz::quiet), true);
    (void)silenced;
    QDvrConfigGetUpdateStatusRes res;
    QBinIoReader reader(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    if (!reader.read(res))
        return 0;
    QDvrConfigurationManagerView* view = page();
    QTreeWidget* tree = view->syncStatusWidget();
    // Each input starts from an empty list ("Refresh DVR list").
    QMetaObject::invokeMethod(view, "clearStatusWidget");
    QSet<QString> ids;
    for (const QDvrConfigStatus& s : res.status)
        ids.insert(s.dvrId);
    view->mergeStatus(res.status);
    RecordFuzz::check(tree->topLevelItemCount() == ids.size());
    // The same reply again changes no row count.
    view->mergeStatus(res.status);
    RecordFuzz::check(tree->topLevelItemCount() == ids.size());
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        RecordFuzz::check(ids.contains(tree->topLevelItem(i)->data(0, Qt::UserRole).toString()));
    return 0;
}
