// The central copy of a connection's settings as a hostile central server may send it (any names,
// any compressed data, in the binary form of the load response) applied to the real engine and GUI
// settings managers on a temporary settings root: whatever is written stays inside the
// connection's folders.

#include "qsystemsettingstransfer.h"

#include "app/qcoresettingsmanager.h"
#include "qassert.h"
#include "qbinio.h"
#include "services/settings/qsettingsmanager.h"
#include "systemsettings/qsystemsettingsmessages.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {
void quiet(const char*, const char*, int) { }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    QSystemSettingsLoadRes response;
    QBinIoReader reader(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    if (!qBinRead(reader, response))
        return 0;
    QTemporaryDir root;
    const QString inside = root.path() + QStringLiteral("/settings/");
    QCoreSettingsManager core;
    core.setRoot(inside);
    QSettingsManager gui;
    gui.init(inside + QStringLiteral("gui"));
    core.connect(QStringLiteral("site"));
    gui.connect(QStringLiteral("site"));
    QSystemSettingsTransfer::applySettings(&core, &gui, response.settings);
    gui.disconnect();
    core.disconnect();
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const bool allowed = path == inside.chopped(1) || path.startsWith(inside + QStringLiteral("core"))
            || path.startsWith(inside + QStringLiteral("gui")) || path.startsWith(inside + QStringLiteral("globalData"));
        if (!allowed) {
            fprintf(stderr, "outside the connection's folders: %s\n", qPrintable(path));
            std::abort();
        }
    }
    return 0;
}
