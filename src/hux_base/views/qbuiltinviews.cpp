#include "views/qbuiltinviews.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "ifapp.h"
#include "platform/winhelpers/qwinhelpers.h"
#include "qassert.h"
#include "config/qaudioplaybackconfigview.h"
#include "config/qcmdclientconfigview.h"
#include "app/qcmdline.h"
#include "config/qdvrconfigmessages.h"
#include "config/qdvrconfigurationmanagerview.h"
#include "emaps/qemapmanagerview.h"
#include "emaps/qemapview.h"
#include "config/qfisheyeconfigurationview.h"
#include "app/connection/qconnectionprogressview.h"
#include "app/connection/qconnectionview.h"
#include "layouts/qgridlayoutmanagerview.h"
#include "layouts/qgridlayoutview.h"
#include "config/qhuxgeneralconfigurationview.h"
#include "app/qhux.h"
#include "archive/qhuxarchiveplayerview.h"
#include "views/mainview/qmainviews.h"
#include "views/mainview/qmainviewwidget.h"
#include "layouts/qlayoutactionstoolbar.h"
#include "scheduler/qschedulerconfigview.h"
#include "scheduler/qschedulerdeviceactionviews.h"
#include "scheduler/qschedulerdeviceeventviews.h"
#include "scheduler/qschedulerguiactionviews.h"
#include "scheduler/qschedulertimeeventviews.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QCoreApplication>

namespace QBuiltInViews {

QVector<QBuiltInViewRow> table()
{
    // Text, description: QT_TRANSLATE_NOOP keeps them visible to the translation tools.
    return {
        { "LiveView", "Main", QT_TRANSLATE_NOOP("QHux", "Live"), true, "live", QT_TRANSLATE_NOOP("QHux", "Watch live video."), "QMainLiveView", 4, QMainLiveView::factory },
        { "ArchView", "Main", QT_TRANSLATE_NOOP("QHux", "Playback"), true, "browse", QT_TRANSLATE_NOOP("QHux", "Browse archive recordings."), "QMainArchView", 36, QMainArchView::factory },
        { "LocalArchView", "Main", QT_TRANSLATE_NOOP("QHux", "Local playback"), true, "browse",
            QT_TRANSLATE_NOOP("QHux", "Browse archive recordings created by Hux4 on local machine. See `Local archive` in Hux4 configuration."),
            "QMainArchView", 36, QMainArchView::factory },
        { "ConfigView", "Main", QT_TRANSLATE_NOOP("QHux", "Configuration"), true, "config",
            QT_TRANSLATE_NOOP("QHux", "Modify configuration of Hux4, Hux VUR or DVR applications."), "QConfigurationView", 4, {} },
        { "ConfigViewSimple", "", "", false, "", "", "QConfigurationSimpleView", 0, {} },
        { "WebView", "Other", QT_TRANSLATE_NOOP("QHux", "Web browser"), true, "web", QT_TRANSLATE_NOOP("QHux", "Embedded web browser."), "QBrowserViewWidget", 7, {} },
        { "ToolAreaView", "Other", QT_TRANSLATE_NOOP("QHux", "Toolbar"), true, "toolbar", "", "QToolAreaView", 11, {} },
        { "emap", "Other", QT_TRANSLATE_NOOP("QHux", "E-map"), true, "emap", "", "QEmapView", 0, QEmapView::factory },
        { "EmapManagerView", "Other", QT_TRANSLATE_NOOP("QHux", "E-maps"), true, "emap", "", "QEmapManagerView", 9, QEmapManagerView::factory },
        { "LogView", "Other", QT_TRANSLATE_NOOP("QHux", "Logs"), true, "log",
            QT_TRANSLATE_NOOP("QHux", "Detailed application operation logs for system administrator."), "QLogView", 7, {} },
        { "GridLayoutManager", "Other", QT_TRANSLATE_NOOP("QHux", "Layouts"), true, "layout", "", "QGridLayoutManagerView", 9, QGridLayoutManagerView::factory },
        { "ToolboxView", "Other", QT_TRANSLATE_NOOP("QHux", "UI toolbox"), true, "toolbox", "", "QToolboxView", 9, {} },
        { "ServersView", "Other", QT_TRANSLATE_NOOP("QHux", "Servers"), true, "kols", "", "QServersView", 9, {} },
        { "LayoutsToolBar", "Other", "", true, "toolbox", "", "QLayoutActionsToolBar", 0, QLayoutActionsToolBar::factory },
        { "ArchPlayerView", "Other", QT_TRANSLATE_NOOP("QHux", "Archive cursor"), true, "archive", "", "QHuxArchivePlayerView", 35,
            QHuxArchivePlayerView::factory },
        { "video", "", "", false, "view", "", "QVideoChannelView", 51, {} },
        { "VideoStream", "", "", false, "", "", "QVideoChannelStreamView", 0, {} },
        { "ConnectionBeginView", "", "", false, "windows", "", "QConnectionBeginView", 0, QConnectionBeginView::factory },
        { "ConnectionEndView", "", "", false, "windows", "", "QConnectionEndView", 0, QConnectionEndView::factory },
        { "ConnectionView", "", "", false, "", "", "QConnectionView", 0, QConnectionView::factory },
        { "MainView", "", "", false, "", "", "QMainViewWidget", 56, QMainViewWidget::factory },
        { "WindowMainView", "", "", false, "", "", "QGridLayoutView", 60, QGridLayoutView::factory },
        { "GeneralConfigView", "", "", false, "", "", "QHuxGeneralConfigurationView", 0,
            QHuxGeneralConfigurationView::factory },
        { "TabView", "", "", false, "", "", "QTabView", 0, {} },
        // Untranslated, as it always was.
        { "ShortcutConfigView", "", "Shortcuts", false, "view", "", "QActionShortcutConfigView", 0, {} },
        { "CmdClientConfigView", "", "", false, "", "", "QCmdClientConfigView", 0, QCmdClientConfigView::factory },
        { "FisheyeConfigView", "", QT_TRANSLATE_NOOP("QHux", "Fisheye lens"), true, "fisheye", "", "QFisheyeConfigurationView", 0,
            QFisheyeConfigurationView::factory },
        { "AudioPlaybackConfigView", "", QT_TRANSLATE_NOOP("QHux", "Audio playback configuration"), true, "audio", "",
            "QAudioPlaybackConfigView", 0, QAudioPlaybackConfigView::factory },
        { "DvrConfigurationManagerView", "", "", false, "", "", "QDvrConfigurationManagerView", 0,
            QDvrConfigurationManagerView::factory },
        { "SchedulerConfigView", "", "", false, "", "", "QSchedulerConfigView", 0, QSchedulerConfigView::factory },
        { "SchedulerOutputEventConfig", "", "", false, "", "", "QSchedulerOutputEventConfigView", 0, QSchedulerOutputEventConfigView::factory },
        { "SchedulerOutputActionConfig", "", "", false, "", "", "QSchedulerOutputActionConfigView", 0, QSchedulerOutputActionConfigView::factory },
        { "VideoMotionConfig", "", "", false, "", "", "QSchedulerVideoMotionConfigView", 0, QSchedulerVideoMotionConfigView::factory },
        { "VideoNoSignalConfig", "", "", false, "", "", "QSchedulerVideoNoSignalConfigView", 0, QSchedulerVideoNoSignalConfigView::factory },
        { "SchedulerInputEventConfig", "", "", false, "", "", "QSchedulerInputEventConfigView", 0, QSchedulerInputEventConfigView::factory },
        { "SchedulerNoDeviceConfig", "", "", false, "", "", "QSchedulerNoDeviceConfigView", 0, QSchedulerNoDeviceConfigView::factory },
        { "SchedulerDatesEventConfig", "", "", false, "", "", "QSchedulerDatesEventConfigView", 0, QSchedulerDatesEventConfigView::factory },
        { "TimeTableEventConfig", "", "", false, "", "", "QSchedulerTimeTableEventConfigView", 0, QSchedulerTimeTableEventConfigView::factory },
        { "SchedulerTimeEventConfig", "", "", false, "", "", "QSchedulerTimeEventConfigView", 0, QSchedulerTimeEventConfigView::factory },
        { "SchedulerPtzPresetActionConfig", "", "", false, "", "", "QSchedulerPtzPresetActionConfigView", 0, QSchedulerPtzPresetActionConfigView::factory },
        { "SchedulerPtzPresetsActionConfig", "", "", false, "", "", "QSchedulerPtzPresetsActionConfigView", 0, QSchedulerPtzPresetsActionConfigView::factory },
        { "SchedulerStartProgramActionConfig", "", "", false, "", "", "QSchedulerStartProgramActionConfigView", 0, QSchedulerStartProgramActionConfigView::factory },
        { "SchedulerLayoutActionConfig", "", "", false, "", "", "QSchedulerLayoutActionConfigView", 0, QSchedulerLayoutActionConfigView::factory },
        { "SchedulerCameraActionConfig", "", "", false, "", "", "QSchedulerCameraActionConfigView", 0, QSchedulerCameraActionConfigView::factory },
        { "SchedulerMessageActionConfig", "", "", false, "", "", "QSchedulerMessageActionConfigView", 0, QSchedulerMessageActionConfigView::factory },
        { "SchedulerAudioActionConfig", "", "", false, "", "", "QSchedulerAudioActionConfigView", 0, QSchedulerAudioActionConfigView::factory },
        { "SchedulerPlaySoundActionConfig", "", "", false, "", "", "QSchedulerPlaySoundActionConfigView", 0, QSchedulerPlaySoundActionConfigView::factory },
        { "SchedulerBackChannelActionConfig", "", "", false, "", "", "QSchedulerBackChannelActionConfig", 0, QSchedulerBackChannelActionConfig::factory },
    };
}

void registerViews(QHux* root, const QVector<QBuiltInViewRow>& rows)
{
    if (!Q_ASSERTL(root))
        return;
    ViewManagerInterface* views = root->views();
    const bool emap = root->cmdLine()->value(QStringLiteral("hux.emap"), false).toBool();
    for (const QBuiltInViewRow& row : rows) {
        const QLatin1String name(row.name);
        const bool emapRow = name == QLatin1String("emap") || name == QLatin1String("EmapManagerView");
        // The page's commands exist before its factory does.
        if (name == QLatin1String("DvrConfigurationManagerView") && root->core() && root->core()->ioManager())
            registerDvrConfigMessages(root->core()->ioManager());
        if (row.maker && (!emapRow || emap)) {
            const QString text = row.translated ? QCoreApplication::translate("QHux", row.text) : QString::fromUtf8(row.text);
            const QString description = *row.description ? QCoreApplication::translate("QHux", row.description) : QString();
            ViewFactoryInterface* factory = row.maker(root, row.flags);
            // A name registered already keeps its factory; the new one is not kept.
            if (!views->addFactory(QString(name), QString::fromLatin1(row.category), text, QString::fromLatin1(row.icon),
                    factory, description))
                delete factory;
        }
        if (name == QLatin1String("WebView"))
            Q_VERIFY(QWinHelpers::setBrowserEmulation(QStringLiteral("Hux.exe")));
        // The server-configuration family joins after "AudioPlaybackConfigView" once it exists.
        if (name == QLatin1String("DvrConfigurationManagerView") && root->core() && root->core()->ioManager())
            registerSchedulerMessages(root->core()->ioManager());
    }
}

void registerViews(QHux* root) { registerViews(root, table()); }

QStringList rowsWithoutMaker(const QVector<QBuiltInViewRow>& rows)
{
    QStringList result;
    for (const QBuiltInViewRow& row : rows) {
        if (!row.maker)
            result << QString::fromLatin1(row.name);
    }
    return result;
}

} // namespace QBuiltInViews
