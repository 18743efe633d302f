// Per-layout settings over a real settings manager and its global group files.
#include "assertcapture.h"
#include "fakehux.h"
#include "fakelog.h"
#include "guitestkit.h"
#include "services/qapplog.h"
#include "app/qcmdline.h"
#include "layouts/qgridlayoutsettings.h"
#include "layouts/qgridtypes.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

#include <atomic>
#include <functional>
#include <memory>

namespace {

class LayoutHux : public FakeHux
{
public:
    CmdLineInterface* cmdLine() override { return options.get(); }
    std::unique_ptr<QCmdLine> options;
};

class GridLayoutSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(5);
        appLog.bind(&log);
        manager = siteSettingsManager(home, &appLog);
        hux.appLog = &appLog;
        hux.settingsManager = manager.get();
        setDefaultStream(QString());
        types.loadGridTypes(folder.path(), nullptr);
    }
    void TearDown() override
    {
        manager.reset();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    void setDefaultStream(const QString& value)
    {
        QStringList args{QStringLiteral("hux")};
        if (!value.isNull())
            args << QStringLiteral("-layouts.defaultStream") << value;
        hux.options = std::make_unique<QCmdLine>(folder.path(), args);
    }
    std::unique_ptr<QGridLayoutSettings> make(const QString& id, const char* grid = "layout.grid2x2c4")
    {
        return std::make_unique<QGridLayoutSettings>(&hux, id, grid ? types.gridData(QString::fromLatin1(grid)) : nullptr);
    }
    // Lets the group's save timer fire.
    void flush()
    {
        QEventLoop loop;
        QTimer::singleShot(40, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QString iniOf(const QString& group) const { return home.settingsPath() + "/site/" + group + ".ini"; }

    QTemporaryDir folder;
    GuiTestHome home;
    FakeLog log;
    QAppLog appLog;
    std::unique_ptr<QSettingsManager> manager;
    LayoutHux hux;
    QGridTypes types;
};

} // namespace

TEST_F(GridLayoutSettingsTest, SingleViewsShowTheirIdAndStoreOnlyParams)
{
    for (const QString& id :
        { QStringLiteral("video.cam1"), QStringLiteral("emap.m"), QString(), QStringLiteral("empty") }) {
        SCOPED_TRACE(id.toStdString());
        auto s = make(id);
        EXPECT_EQ(s->areaCount(), 1);
        EXPECT_EQ(s->view(0), id);
        EXPECT_EQ(s->stream(0), 0);
        EXPECT_EQ(s->context(0).value(QStringLiteral("oneCamera")), QVariant(true));
        QSignalSpy views(s.get(), &QGridLayoutSettings::viewChanged);
        QSignalSpy values(s.get(), &QGridLayoutSettings::valueChanged);
        s->setView(0, QStringLiteral("video.other"));
        s->setValue(0, QStringLiteral("k"), 1);
        EXPECT_EQ(s->view(0), id);
        EXPECT_FALSE(s->value(0, QStringLiteral("k")).isValid());
        EXPECT_EQ(views.count() + values.count(), 0);
        EXPECT_TRUE(s->setRect(0, QRect(0, 0, 5, 5)));
        EXPECT_EQ(s->areaCount(), 1);
        s->setParam(QStringLiteral("p"), 7);
        EXPECT_EQ(s->param(QStringLiteral("p")), QVariant(7));
    }
    auto s = make(QStringLiteral("video.cam2"));
    s->setParam(QStringLiteral("p"), 3);
    flush();
    QSettings ini(iniOf(QStringLiteral("video_cam2")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("video_cam2"));
    EXPECT_EQ(ini.allKeys(), QStringList{QStringLiteral("params")});
}

TEST_F(GridLayoutSettingsTest, StoredKeysReadBackThroughTheGroupFile)
{
    {
        auto s = make(QStringLiteral("layout.grid2x2c4.mine"));
        EXPECT_EQ(s->areaCount(), 4);
        EXPECT_EQ(s->scope(), 2);
        s->setView(1, QStringLiteral("cam1"));
        s->setStream(1, 2);
        s->setValue(1, QStringLiteral("k"), QStringLiteral("v"));
        s->setContext(1, QContextData{{QStringLiteral("c"), 5}});
        s->setFisheyePan(1, 0.5);
        s->setFisheyeTilt(1, 0.25);
        s->setFisheyeZoom(1, 3);
        s->changeFisheyeView(1, true);
        s->setZoom(1, QRect(100, 100, 500, 500));
        s->setParam(QStringLiteral("p"), 9);
        ASSERT_TRUE(s->setRect(0, QRect(0, 0, 2, 1)));
        flush();
    }
    QSettings ini(iniOf(QStringLiteral("layout_grid2x2c4_mine")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("layout_grid2x2c4_mine"));
    for (const char* key : {"params", "view_1", "stream_1", "values_1", "context_1", "fisheyePan_1", "fisheyeTilt_1",
                            "fisheyePanorama_1", "gridData", "gridDataSize"})
        EXPECT_TRUE(ini.contains(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(ini.contains(QStringLiteral("zoom_1")));

    auto again = make(QStringLiteral("layout.grid2x2c4.mine"));
    EXPECT_EQ(again->view(1), QStringLiteral("cam1"));
    EXPECT_EQ(again->stream(1), 2);
    EXPECT_EQ(again->value(1, QStringLiteral("k")), QVariant(QStringLiteral("v")));
    EXPECT_EQ(again->context(1).value(QStringLiteral("c")).toInt(), 5);
    EXPECT_DOUBLE_EQ(again->fisheyePan(1), 0.5);
    EXPECT_DOUBLE_EQ(again->fisheyeTilt(1), 0.25);
    EXPECT_TRUE(again->isFisheyePanoramaView(1));
    // Fisheye zoom and digital zoom are not kept.
    EXPECT_DOUBLE_EQ(again->fisheyeZoom(1), 0);
    EXPECT_FALSE(again->isZoom(1));
    EXPECT_EQ(again->param(QStringLiteral("p")), QVariant(9));
    QSize size;
    QList<QRect> rects;
    again->gridData(size, rects);
    EXPECT_EQ(rects.at(0), QRect(0, 0, 2, 1));
    EXPECT_TRUE(again->isAreaEmpty(1));
    EXPECT_TRUE(again->isAreaEmpty(99));
    EXPECT_EQ(make(QStringLiteral("layout.a.local.b"))->scope(), 0);
    EXPECT_EQ(make(QStringLiteral("layout.a.global.b"))->scope(), 1);
}

TEST_F(GridLayoutSettingsTest, DefaultStreamIsClamped)
{
    const struct {
        const char* option;
        int stream;
    } cases[] = {{"5", 2}, {"-1", 0}, {"1", 1}, {nullptr, 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option ? c.option : "none");
        setDefaultStream(c.option ? QString::fromLatin1(c.option) : QString());
        auto s = make(QStringLiteral("layout.grid2x2c4.d%1").arg(n++));
        EXPECT_EQ(s->stream(1), c.stream);
    }
}

TEST_F(GridLayoutSettingsTest, ZoomIsAdjustedIntoThePicture)
{
    const struct {
        QRect in;
        QRect out;
    } cases[] = {
        {QRect(-100, 9000, 2000, 2000), QRect(0, 8000, 2000, 2000)},
        {QRect(), QRect(0, 0, 10000, 10000)},
        {QRect(5000, -5, 20000, 10), QRect(0, 0, 10000, 10)},
        {QRect(100, 200, 300, 400), QRect(100, 200, 300, 400)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QGridLayoutSettings::adjustZoom(c.in), c.out);
    auto s = make(QStringLiteral("layout.grid2x2c4.z"));
    EXPECT_EQ(s->zoom(0), QRect(0, 0, 10000, 10000));
    EXPECT_FALSE(s->isZoom(0));
    QSignalSpy spy(s.get(), &QGridLayoutSettings::zoomChanged);
    s->setZoom(0, QRect(-100, 9000, 2000, 2000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toRect(), QRect(0, 8000, 2000, 2000));
    EXPECT_TRUE(s->isZoom(0));
}

TEST_F(GridLayoutSettingsTest, SettersChangeMarkAndEmitAsTheirTableSays)
{
    auto s = make(QStringLiteral("layout.grid2x2c4.t"));
    flush();
    struct Case {
        const char* what;
        std::function<void()> first;   // changes
        std::function<void()> repeat;  // the same value again: nothing
        const char* signal;
        bool marks;
    };
    const Case cases[] = {
        {"view", [&] { s->setView(0, "cam"); }, [&] { s->setView(0, "cam"); }, SIGNAL(viewChanged(int, QString)), true},
        {"zoom", [&] { s->setZoom(0, QRect(1, 1, 10, 10)); }, [&] { s->setZoom(0, QRect(1, 1, 10, 10)); },
         SIGNAL(zoomChanged(int, QRect)), false},
        {"param", [&] { s->setParam("p", 1); }, [&] { s->setParam("p", 1); }, SIGNAL(paramChanged(QString)), true},
        {"value", [&] { s->setValue(0, "v", 1); }, [&] { s->setValue(0, "v", 1); },
         SIGNAL(valueChanged(int, QString, QVariant)), true},
        {"stream", [&] { EXPECT_FALSE(s->setStream(0, 1)); }, [&] { s->setStream(0, 1); },
         SIGNAL(streamChanged(int, int)), true},
        {"context", [&] { s->setContext(0, {{"a", 1}}); }, [&] { s->setContext(0, {{"a", 1}}); },
         SIGNAL(contextChanged(int)), true},
        {"pan", [&] { s->setFisheyePan(0, 2); }, [&] { s->setFisheyePan(0, 2); },
         SIGNAL(fisheyePanChanged(int, double, double)), true},
        {"tilt", [&] { s->setFisheyeTilt(0, 2); }, [&] { s->setFisheyeTilt(0, 2); },
         SIGNAL(fisheyeTiltChanged(int, double)), true},
        {"fisheye zoom", [&] { s->setFisheyeZoom(0, 2); }, [&] { s->setFisheyeZoom(0, 2); },
         SIGNAL(fisheyeZoomChanged(int, double)), false},
        {"panorama", [&] { s->changeFisheyeView(0, true); }, [&] { s->changeFisheyeView(0, true); },
         SIGNAL(fisheyeViewChanged(int, bool)), true},
        {"rect", [&] { EXPECT_TRUE(s->setRect(0, QRect(0, 0, 2, 2))); },
         [&] { EXPECT_TRUE(s->setRect(0, QRect(0, 0, 2, 2))); }, SIGNAL(gridChanged()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy spy(s.get(), c.signal);
        flush();
        // A fresh reader of the same group: a commit leaves earlier readers to reload.
        std::unique_ptr<GlobalSettingsInterface> probe(manager->globalSettings(QStringLiteral("layout_grid2x2c4_t")));
        probe->setValid();
        c.first();
        EXPECT_EQ(spy.count(), 1);
        // A marked group holds the write lock until its save runs.
        EXPECT_EQ(!probe->canLockForWrite(), c.marks);
        c.repeat();
        EXPECT_EQ(spy.count(), 1);
        flush();
    }
    // The view change cleared the context; swap with itself emits twice.
    s->setContext(1, {{"x", 1}});
    s->setView(1, QStringLiteral("other"));
    EXPECT_TRUE(s->context(1).isEmpty());
    QSignalSpy views(s.get(), &QGridLayoutSettings::viewChanged);
    EXPECT_TRUE(s->swap(0, 0));
    EXPECT_EQ(views.count(), 2);
    QAssertCapture asserts;
    EXPECT_FALSE(s->swap(0, 4));
    s->setView(7, QStringLiteral("x"));
    EXPECT_EQ(s->view(7), QString());
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(area >= 0 && area < m_area.count())")));
}

TEST_F(GridLayoutSettingsTest, SlotsMayCallBackInAndDisabledIsNeverWritten)
{
    auto s = make(QStringLiteral("layout.grid2x2c4.cb"));
    int seen = 0;
    QObject::connect(s.get(), &QGridLayoutSettings::viewChanged, s.get(), [&](int area, const QString&) {
        seen = s->areaCount();
        s->setStream(area, 2);
    });
    s->setView(0, QStringLiteral("cam"));
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(s->stream(0), 2);
    flush();

    s->setEnabled(false);
    QSignalSpy spy(s.get(), &QGridLayoutSettings::viewChanged);
    s->setView(0, QStringLiteral("changed"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(s->view(0), QStringLiteral("changed"));
    flush();
    QSettings ini(iniOf(QStringLiteral("layout_grid2x2c4_cb")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("layout_grid2x2c4_cb"));
    EXPECT_EQ(ini.value(QStringLiteral("view_0")).toString(), QStringLiteral("cam"));
}

TEST_F(GridLayoutSettingsTest, AReaderThreadSeesConsistentAreasWhileTheGuiThreadSets)
{
    auto s = make(QStringLiteral("layout.grid2x2c4.mt"));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::unique_ptr<QThread> reader(QThread::create([&] {
        while (!stop) {
            for (int a = 0; a < 4; ++a) {
                s->view(a);
                s->zoom(a);
                s->fisheyePan(a);
                s->isFisheyePanoramaView(a);
            }
            ++reads;
        }
    }));
    reader->start();
    for (int i = 0; i < 300; ++i) {
        s->setView(i % 4, QStringLiteral("cam%1").arg(i));
        s->setZoom(i % 4, QRect(i, i, 100, 100));
        s->setFisheyePan(i % 4, i);
    }
    while (reads < 3)
        QThread::yieldCurrentThread();
    stop = true;
    reader->wait();
    EXPECT_EQ(s->view(3), QStringLiteral("cam299"));
}
