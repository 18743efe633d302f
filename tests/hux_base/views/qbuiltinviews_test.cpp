#include "guitestkit.h"
#include "views/qbuiltinviews.h"
#include "app/qhux.h"
#include "objects/qiomanager.h"
#include "services/qviewmanager.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/settingsinterface.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

// A factory that makes a plain widget named after the row it serves.
class RowFactory : public ViewFactoryInterface
{
public:
    explicit RowFactory(int flags)
        : m_flags(flags)
    {
    }
    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData&) override
    {
        delete local;
        delete global;
        auto* view = new QWidget(parent);
        view->setObjectName(name);
        return view;
    }

private:
    int m_flags;
};

QVector<QBuiltInViewRow> everyRowWithAMaker()
{
    QVector<QBuiltInViewRow> rows = QBuiltInViews::table();
    for (QBuiltInViewRow& row : rows)
        row.maker = [](HuxInterface*, int flags) { return new RowFactory(flags); };
    return rows;
}

QStringList namesWithFlags(const QVector<QBuiltInViewRow>& rows, int mask)
{
    QStringList result;
    for (const QBuiltInViewRow& row : rows) {
        if ((row.flags & mask) == mask)
            result << row.name;
    }
    return result;
}

struct ViewsRoot
{
    explicit ViewsRoot(const QStringList& more = QStringList())
        : hux(std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, more), home.path()))
    {
    }
    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
};

} // namespace

TEST(BuiltInViewsTest, TheTableAndItsFlagMasks)
{
    const QVector<QBuiltInViewRow> rows = QBuiltInViews::table();
    ASSERT_EQ(rows.count(), 48);
    QStringList names;
    for (const QBuiltInViewRow& row : rows)
        names << row.name;
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_EQ(names.first(), "LiveView");
    EXPECT_EQ(names.indexOf("WebView"), 5);
    EXPECT_EQ(names.indexOf("emap"), 7);
    EXPECT_EQ(names.indexOf("AudioPlaybackConfigView"), 27);
    EXPECT_EQ(names.last(), "SchedulerBackChannelActionConfig");
    // The two playback views: one class, one set of flags, two rows.
    EXPECT_STREQ(rows[1].viewClass, rows[2].viewClass);
    EXPECT_EQ(rows[1].flags, rows[2].flags);

    EXPECT_EQ(namesWithFlags(rows, 0).count(), 48);
    EXPECT_EQ(namesWithFlags(rows, 36), (QStringList { "ArchView", "LocalArchView", "WindowMainView" }));
    EXPECT_EQ(namesWithFlags(rows, 8),
        (QStringList { "ToolAreaView", "EmapManagerView", "GridLayoutManager", "ToolboxView", "ServersView", "MainView",
            "WindowMainView" }));
    // The table's rows that have their classes so far (one a line); every other row has no maker.
    const QStringList made {
        "LiveView",
        "ArchView",
        "LocalArchView",
        "LayoutsToolBar",
        "ArchPlayerView",
        "GridLayoutManager",
        "EmapManagerView",
        "emap",
        "WindowMainView",
        "ConnectionView",
        "ConnectionBeginView",
        "ConnectionEndView",
        "MainView",
        "CmdClientConfigView",
        "FisheyeConfigView",
        "AudioPlaybackConfigView",
        "DvrConfigurationManagerView",
        "SchedulerConfigView",
        "SchedulerLayoutActionConfig",
        "SchedulerCameraActionConfig",
        "SchedulerMessageActionConfig",
        "SchedulerAudioActionConfig",
        "SchedulerPlaySoundActionConfig",
        "GeneralConfigView",
        "SchedulerDatesEventConfig",
        "TimeTableEventConfig",
        "SchedulerTimeEventConfig",
        "SchedulerOutputEventConfig",
        "VideoNoSignalConfig",
        "SchedulerInputEventConfig",
        "SchedulerNoDeviceConfig",
        "VideoMotionConfig",
        "SchedulerOutputActionConfig",
        "SchedulerPtzPresetActionConfig",
        "SchedulerStartProgramActionConfig",
        "SchedulerPtzPresetsActionConfig",
        "SchedulerBackChannelActionConfig",
    };
    const QStringList withoutMaker = QBuiltInViews::rowsWithoutMaker(rows);
    for (const QString& name : made)
        EXPECT_FALSE(withoutMaker.contains(name)) << name.toStdString();
    EXPECT_EQ(withoutMaker.count(), rows.count() - made.count());
}

TEST(BuiltInViewsTest, RowsWithMakersRegisterAndCreateByName)
{
    for (bool emap : { false, true }) {
        ViewsRoot root(emap ? QStringList { "-hux.emap", "true" } : QStringList());
        QViewManager* views = root.hux->viewManager();
        // The root registered the rows that have a class; a later row of the name keeps them.
        ViewFactoryInterface* live = views->factory("LiveView");
        EXPECT_NE(live, nullptr);
        QBuiltInViews::registerViews(root.hux.get(), everyRowWithAMaker());
        EXPECT_EQ(views->factory("LiveView"), live);
        EXPECT_EQ(views->hasFactory("emap"), emap);
        EXPECT_EQ(views->hasFactory("EmapManagerView"), emap);
        EXPECT_TRUE(views->hasFactory("SchedulerBackChannelActionConfig"));
        EXPECT_EQ(views->viewText("ShortcutConfigView"), "Shortcuts");
        EXPECT_EQ(views->viewText("LayoutsToolBar"), "");
        EXPECT_EQ(views->viewText("LiveView"), "Live");
        EXPECT_EQ(views->viewIcon("ArchPlayerView"), "archive");

        QStringList with36, with8;
        for (const QBuiltInViewRow& row : QBuiltInViews::table()) {
            if (views->hasFlags(row.name, 36))
                with36 << row.name;
            if (views->hasFlags(row.name, 8))
                with8 << row.name;
            if (views->hasFactory(row.name)) {
                EXPECT_TRUE(views->hasFlags(row.name, 0)) << row.name;
            }
        }
        EXPECT_EQ(with36, (QStringList { "ArchView", "LocalArchView", "WindowMainView" }));
        EXPECT_EQ(with8.contains("EmapManagerView"), emap);
        EXPECT_EQ(with8.count(), emap ? 7 : 6);

        QDomDocument document;
        QDomElement top = document.createElement("views");
        document.appendChild(top);
        views->listViews(top, "Other", 0);
        const QString listed = document.toString(-1);
        EXPECT_EQ(listed.contains("\"EmapManagerView\""), emap) << listed.toStdString();
        EXPECT_TRUE(listed.contains("\"LogView\"")) << listed.toStdString();
        EXPECT_FALSE(listed.contains("\"MainView\"")) << listed.toStdString();

        std::unique_ptr<QWidget> made(views->createView(nullptr, "LocalArchView", nullptr, nullptr, {}));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->objectName(), "LocalArchView");
    }
}

TEST(BuiltInViewsTest, TheServerDatabaseMessagesExistBeforeTheirPageIsRegistered)
{
    ViewsRoot root;
    QIoManager io;
    io.init(&root.root.app);
    root.root.app.setIoManager(&io);
    QVector<QBuiltInViewRow> rows;
    QStringList seenByMaker;
    for (QBuiltInViewRow row : QBuiltInViews::table()) {
        if (QLatin1String(row.name) != QLatin1String("DvrConfigurationManagerView"))
            continue;
        const QBuiltInViewRow::Maker real = row.maker;
        ASSERT_TRUE(real) << "the page has its factory";
        row.maker = [&, real](HuxInterface* hux, int flags) {
            for (const QByteArray& name : io.names())
                seenByMaker << QString::fromLatin1(name);
            return real(hux, flags);
        };
        rows << row;
    }
    QBuiltInViews::registerViews(root.hux.get(), rows);
    for (const char* name : { "DvrConfigGetUpdateHour", "DvrConfigSetUpdateHour", "DvrConfigGetUpdateStatus", "DvrConfigUpdateDvrs" })
        EXPECT_TRUE(seenByMaker.contains(name)) << name;
    EXPECT_TRUE(root.hux->viewManager()->hasFactory("DvrConfigurationManagerView"));
    root.root.app.setIoManager(nullptr);
    io.exit();
}
