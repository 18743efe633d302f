#include "qplayerstartup.h"

#include "app/qadminmanager.h"
#include "app/qapp.h"
#include "app/qhux.h"
#include "app/qpluginmanager.h"
#include "core_plugin_archive_file/qpluginarchivefile.h"
#include "core_plugin_motion_search/qcorepluginmotionsearch.h"
#include "dialogs/qmodalprompts.h"
#include "hux_plugin_archive/qhuxpluginarchive.h"
#include "hux_plugin_motion_search/qhuxpluginmotionsearch.h"
#include "hux_plugin_snapshots/qhuxpluginsnapshots.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifpluginmanager.h"
#include "qassert.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

// A plugin the engine refuses is reported as an assertion warning naming the call, and deleted;
// start-up goes on without it.
#define PLAYER_ADD_PLUGIN(engine, plugin, call)                                                              \
    do {                                                                                                     \
        IfPlugin* added = (plugin);                                                                          \
        if (!::qAssertL((engine).pluginManager()->addObject(added),                                          \
                "Q_VERIFY(" call ") failed at main:" Q_ASSERTL_STR(__LINE__), "main", __LINE__))             \
            delete added;                                                                                    \
    } while (false)

} // namespace

namespace QPlayerStartup {

QString showFolderChooser()
{
    // On the heap through the loop seam, so that a signal at start-up ends it (an empty answer).
    return QModalPrompts::existingDirectory(nullptr,
        QCoreApplication::translate("QPlayerStartup", "Open video logs"), QDir::currentPath(),
        QFileDialog::ShowDirsOnly);
}

QString chooseArchiveFolder(const QStringList& arguments, const QString& programFolder, const FolderChooser& chooser)
{
    QString folder;
    const int path = arguments.indexOf(QStringLiteral("-path"));
    if (path >= 0 && path + 1 < arguments.size())
        folder = arguments.at(path + 1);
    if (folder.isEmpty() && arguments.contains(QStringLiteral("-backup"))) {
        QDir dir(programFolder);
        dir.cdUp();
        // Without "data" the step fails and the parent of the program folder stays.
        dir.cd(QStringLiteral("data"));
        folder = dir.absolutePath();
    }
    if (folder.isEmpty() && chooser)
        folder = chooser();
    return folder;
}

QStringList playerArguments(const QStringList& arguments, const QString& folder)
{
    QStringList result = arguments;
    if (folder.isEmpty())
        return result;
    const QFileInfo entry(folder);
    if (entry.exists() && entry.isWritable())
        result << QStringLiteral("-settings_path") << folder + QStringLiteral("/playerSettings");
    return result;
}

void addEnginePlugins(QApp& engine, const QString& libraryFolder)
{
    PLAYER_ADD_PLUGIN(engine, new QPluginArchiveFile(localDevice(), libraryFolder),
        "core->plugins()->addObject(new QPluginArchiveFile(\"hux\"))");
    PLAYER_ADD_PLUGIN(engine, new QCorePluginMotionSearch(localDevice(), nullptr),
        "core->plugins()->addObject(new QCorePluginMotionSearch(\"hux\", 0))");
    engine.init();
}

void addGuiPlugins(QHux& hux)
{
    hux.pluginManager()->add(new QHuxPluginArchive(&hux));
    hux.pluginManager()->add(new QHuxPluginSnapshots(QStringLiteral("player"), &hux));
    hux.pluginManager()->add(new QHuxPluginMotionSearch(&hux));
    hux.pluginManager()->load(hux.programFolder() + QStringLiteral("/huxplugins"), &hux);
    hux.loadUserViews(QStringLiteral("player.xml"));
}

void prepareLocalDevice(QHux& hux)
{
    IfApp* core = hux.core();
    IfDeviceInfo* raw = nullptr;
    if (core && core->devices() && core->devices()->device(localDevice(), &raw) && raw) {
        raw->setOnline(false);
        raw->release();
    }
    // The player's own settings and no one else's: the administrator needs no password here.
    hux.adminManager()->logInWithoutPassword();
}

} // namespace QPlayerStartup
