// Time bar rows over a recorder's map: the fake Kols server answers the map session of the
// recording-server plugin over real sockets, the plugin colours the engine's own archive maps in the
// object registry, and the rows painted show the reply's slots in order with the no-data colour
// around them; through the whole server connection the server's bookmarks become each camera row's
// markers at their x, and the hover preview's snapshot request crosses to the server, whose picture
// and time the preview shows.
#include "interfaces/cmdlineinterface.h"
#include "fakehux.h"
#include "fakekolsbookmarks.h"
#include "fakekolsrequests.h"
#include "guitestkit.h"
#include "archive/qcorearchivemap.h"
#include "glchildprocess.h"
#include "kolsenginekit.h"
#include "libavfixture.h"
#include "interfaces/ifarchive.h"
#include "archive/qarchmapbar.h"
#include "archive/qarchmappreviewwidget.h"
#include "channels/qchannelinfo.h"
#include "tasks/qcoretaskscheduler2.h"
#include "services/qiconmanager.h"
#include "qkolsarchive.h"
#include "qkolsarchiveconnectionmap.h"
#include "qkolsarchivestreambase.h"
#include "qnotify.h"
#include "services/settings/qsettingsmanager.h"
#include "texts/qtimestamp.h"
#include "channels/qvideochannel.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <memory>


namespace {

constexpr qint64 recordingStart = 132000000000000000; // a recorder time in 2019

class RowHux : public FakeHux
{
public:
    IfTaskScheduler* guiThread() override { return scheduler; }
    IconManagerInterface* icons() override { return iconManager; }
    IfTaskScheduler* scheduler = nullptr;
    IconManagerInterface* iconManager = nullptr;
};

// One map reply: the times, then the recorded, error and warning words of each slot as literal runs.
QByteArray mapReply(qint64 begin, qint64 end, const QVector<qint32>& map, const QVector<qint32>& err,
    const QVector<qint32>& wrn)
{
    QByteArray reply(56, '\0');
    const qint64 times[4] = { begin, end, begin, end };
    for (int k = 0; k < 4; ++k)
        qToLittleEndian<qint64>(QTimestamp::toWindowsTime(times[k]), reply.data() + 8 * k);
    QByteArray words;
    for (const QVector<qint32>* a : { &map, &err, &wrn }) {
        QVector<qint32> run { qint32(a->size()) };
        run += *a;
        for (qint32 v : run) {
            QByteArray w(4, '\0');
            qToLittleEndian<qint32>(v, w.data());
            words += w;
        }
    }
    for (int k = 0; k < 3; ++k)
        qToLittleEndian<qint32>(map.size() + 1, reply.data() + 32 + 4 * k);
    qToLittleEndian<qint32>(words.size(), reply.data() + 44);
    qToLittleEndian<quint32>(0x80000000u, reply.data() + 48);
    return reply + words;
}

class ArchMapBarKols : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngine({}, WithArchive, Spin::NetworkAndPostedEvents));
        configure(0, QJsonObject());
        QDir().mkpath(program.path() + "/icons");
        settingsManager.init(home.settingsPath());
        hux.settingsManager = &settingsManager;
        icons = std::make_unique<QIconManager>(program.path());
        icons->init(&hux, 0);
        hux.iconManager = icons.get();
        hux.scheduler = &gui;

        // The camera's channel and map are the engine's own, in its registry.
        channelName = device->channelObject(QStringLiteral("video"), 1, 0);
        channel = QIfPtr<QVideoChannel>(new QVideoChannel(&app, channelName));
        ASSERT_TRUE(channel->setStreamCount(2));
        map = QIfPtr<QCoreArchiveMap>(new QCoreArchiveMap(&app, device->channelObject(QStringLiteral("map"), 1, 0)));
        ASSERT_TRUE(objects.core.registerObject(channelName, static_cast<IfVideoChannel*>(channel.get())));
        ASSERT_TRUE(objects.core.registerObject(device->channelObject(QStringLiteral("map"), 1, 0), map.get()));
        env.random = [] { return 0u; };
        // Only the map session matters here: no playback streams.
        env.makeStream = [](QKolsArchiveConnection1*) { return std::unique_ptr<QKolsArchiveStreamBase>(); };
    }
    void TearDown() override
    {
        set.reset();
        KolsEngineKit::TearDown();
    }

    GuiTestHome home;
    QTemporaryDir program;
    QSettingsManager settingsManager;
    RowHux hux;
    std::unique_ptr<QIconManager> icons;
    QCoreTaskScheduler2 gui;

    QString channelName;
    QIfPtr<QVideoChannel> channel;
    QIfPtr<QCoreArchiveMap> map;
    QKolsArchiveEnv env;
    std::unique_ptr<QKolsArchive> set;
};

} // namespace

TEST_F(ArchMapBarKols, TheRowShowsTheRecordersSlotsInOrderWithNoDataAroundTheReply)
{
    // Six 100-second slots of camera 1 (bit 1): recorded, recorded, nothing, nothing, a warning,
    // an error; camera 0's bit is set throughout and must not show on camera 1's row.
    const qint64 begin = QTimestamp::fromWindowsTime(recordingStart);
    const qint64 end = begin + 600000;
    fake.command({ { "cmd", "map" },
        { "hex",
            QString::fromLatin1(mapReply(begin, end, { 3, 3, 1, 1, 3, 1 }, { 1, 1, 1, 1, 1, 3 },
                { 1, 1, 1, 1, 3, 1 })
                                    .toHex()) } });
    QArchMapBar bar(&hux, nullptr);
    bar.attach(&objects, channelName);
    EXPECT_EQ(bar.strip().pixel(0, 0), QArchMapBar::NoData);

    set = std::make_unique<QKolsArchive>(&app, &loop.scheduler, &factory, server, device.get(), 0x2, 0, 0, env);
    ASSERT_NE(set->mapConnection(), nullptr);
    archive.setRange(begin, end);
    ASSERT_TRUE(fake.waitFor([&] { return bar.mapEnd() == end; })) << set->mapConnection()->statusText().toStdString();
    EXPECT_EQ(bar.mapStart(), begin);

    // Painted over a window 200 s wider on each side: 1000 px, 1 px = 1 s, the reply from x 200 to
    // 800. The row is under 9 px high so no name box covers its start.
    QImage image(1000, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    bar.setLayoutRect(image.rect());
    {
        QPainter painter(&image);
        bar.paint(&painter, begin - 200000, end + 200000, nullptr);
    }
    using M = QKolsArchiveConnectionMap;
    struct Case
    {
        int x;
        QRgb colour;
    };
    // Inside each slot, and two pixels either side of the edges that change colour.
    const Case cases[] = {
        { 5, QArchMapBar::NoData },
        { 198, QArchMapBar::NoData },
        { 202, M::Recorded },
        { 250, M::Recorded },
        { 350, M::Recorded },
        { 398, M::Recorded },
        { 402, M::Empty },
        { 450, M::Empty },
        { 550, M::Empty },
        { 598, M::Empty },
        { 602, M::Warning },
        { 650, M::Warning },
        { 698, M::Warning },
        { 702, M::Error },
        { 750, M::Error },
        { 798, M::Error },
        { 802, QArchMapBar::NoData },
        { 995, QArchMapBar::NoData },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QColor(image.pixel(c.x, 4)), QColor(c.colour)) << "x " << c.x;

    // A new reply after the window moves repaints the row: now all recorded.
    fake.command({ { "cmd", "map" },
        { "hex", QString::fromLatin1(mapReply(begin, end, { 2, 2, 2, 2, 2, 2 }, { 0, 0, 0, 0, 0, 0 },
                                          { 0, 0, 0, 0, 0, 0 })
                                          .toHex()) } });
    archive.setRange(begin, end + 1000);
    ASSERT_TRUE(fake.waitFor([&] { return bar.strip().pixel(bar.strip().width() - 1, 0) == M::Recorded; }));
    EXPECT_EQ(bar.strip().pixel(0, 0), M::Recorded);
}

namespace {

constexpr qint64 windowBegin = 1600000000000;
constexpr qint64 windowEnd = windowBegin + 600000;

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& fallback) const override { return values.value(name, fallback); }
    QHash<QString, QVariant> values;
};

class ConnectionHux : public RowHux
{
public:
    IfApp* core() override { return coreApp; }
    CmdLineInterface* cmdLine() override { return &options; }
    IfApp* coreApp = nullptr;
    Options options;
};

// The server's picture at a time: its hue is the second.
QColor colourAt(qint64 time) { return QColor::fromHsv(int((time / 1000) % 360), 255, 255); }

using FakeKolsBookmarks::bookmark;

class ArchMapBarKolsConnection : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngine(registerBookmarkMessages, WithArchive, Spin::NetworkAndPostedEvents));
        QDir().mkpath(program.path() + "/icons");
        for (const char* name : { "location", "bookmark_location", "bookmark_location_private" }) {
            QImage icon(16, 16, QImage::Format_ARGB32);
            icon.fill(QColor(0, 250, 0));
            ASSERT_TRUE(icon.save(program.path() + "/icons/" + name + ".png"));
        }
        settingsManager.init(home.settingsPath());
        hux.settingsManager = &settingsManager;
        icons = std::make_unique<QIconManager>(program.path());
        icons->init(&hux, 0);
        hux.iconManager = icons.get();
        hux.scheduler = &gui;
        hux.coreApp = &app;
        hux.options.values["archive.previewDelay"] = 750;

        // The whole server connection: the camera channels are fake channels the connection binds,
        // the maps the engine's own, any other name a fake proxy (the mirror of the server's bookmark
        // object).
        for (int n = 0; n < 4; ++n) {
            // The archive's camera channel and the live one the connection binds.
            const QString archived = device->channelObject(QStringLiteral("video"), n, 0);
            objects.channels.insert(archived, FakeVideoChannel::create());
            QChannelInfo live(archived);
            live.archive = false;
            objects.channels.insert(live.name(), FakeVideoChannel::create());
            const QString mapName = device->channelObject(QStringLiteral("map"), n, 0);
            maps[n] = QIfPtr<QCoreArchiveMap>(new QCoreArchiveMap(&app, mapName));
            ASSERT_TRUE(objects.core.registerObject(mapName, maps[n].get()));
        }
    }
    void serve(const QList<QBookmark>& list) { FakeKolsBookmarks::answerQueries(fake, &io, list); }

    // Logs in; the server's schema names its bookmarks object and the device client mirrors it.
    void connectWithBookmarks()
    {
        ASSERT_NO_FATAL_FAILURE(openLoggedIn());
        ASSERT_NO_FATAL_FAILURE(sendSchema(FakeKolsBookmarks::schema()));
        ASSERT_TRUE(waitForMirror(FakeKolsBookmarks::objectName()));
    }

    // The snapshot requests the fake held, decoded, with their command identifiers.
    QList<QPair<QByteArray, QIfPtr<IfSnapshotGet>>> snapshotRequests()
    {
        QList<QPair<QByteArray, QIfPtr<IfSnapshotGet>>> out;
        for (const KolsRequest<IfSnapshotGet>& request : kolsRequests<IfSnapshotGet>(fake, &io, eventSocket())) {
            EXPECT_EQ(request.object, QStringLiteral("video..live..0..kols..1")) << "the server's own name of camera 1";
            out << qMakePair(request.id, request.cmd);
        }
        return out;
    }
    // Answers a held snapshot request as the server would: a JPEG of the asked second.
    void answerSnapshot(const QByteArray& id, const QSnapshotGetRequest& req)
    {
        IfSnapshotGet* created = nullptr;
        ASSERT_TRUE(io.create(&created));
        QIfPtr<IfSnapshotGet> answer = QIfPtr<IfSnapshotGet>::adopt(created);
        answer->res().time = req.time;
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colourAt(req.time));
        QBuffer buffer(&answer->res().data);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPG"));
        answer->setResult(true);
        QByteArray reply;
        ASSERT_TRUE(QCmdSerializer(&io).writeResponse(id, answer.get(), &reply));
        fake.send(eventSocket(), 1503, reply);
    }

    GuiTestHome home;
    QTemporaryDir program;
    QSettingsManager settingsManager;
    ConnectionHux hux;
    std::unique_ptr<QIconManager> icons;
    QCoreTaskScheduler2 gui;

    QIfPtr<QCoreArchiveMap> maps[4];
};

} // namespace

TEST_F(ArchMapBarKolsConnection, EachCameraRowShowsItsSlotsAndTheServersBookmarksAtTheirX)
{
    configure(0, loginReply(0xf, 0x1));
    // Camera 1 (bit 1) recorded in the first half, camera 3 (bit 3) in the second with an error in
    // the last slot; a bookmark for each, one of camera 3 outside the window.
    fake.command({ { "cmd", "map" },
        { "hex", QString::fromLatin1(mapReply(windowBegin, windowEnd, { 2, 2, 2, 8, 8, 8 }, { 0, 0, 0, 0, 0, 8 },
                                          { 0, 0, 0, 0, 0, 0 })
                                          .toHex()) } });
    serve({ bookmark(windowBegin + 450000, 3, QStringLiteral("yard")), bookmark(windowBegin + 100000, 1, QStringLiteral("gate")),
        bookmark(windowEnd + 50000, 3, QStringLiteral("later")) });
    connectWithBookmarks();
    if (HasFatalFailure())
        return;

    QArchMapBar gate(&hux, nullptr);
    QArchMapBar yard(&hux, nullptr);
    gate.attach(&objects, device->channelObject(QStringLiteral("video"), 1, 0));
    yard.attach(&objects, device->channelObject(QStringLiteral("video"), 3, 0));
    archive.setRange(windowBegin, windowEnd);
    ASSERT_TRUE(fake.waitFor([&] { return gate.mapEnd() == windowEnd && yard.mapEnd() == windowEnd; }))
        << connection->archive()->mapConnection()->statusText().toStdString();
    ASSERT_TRUE(fake.waitFor([&] { return gate.bookmarks().size() == 1 && yard.bookmarks().size() == 2; }));

    // 600 px over the window: 1 px = 1 s. The strip is read low in the row, under the markers.
    using M = QKolsArchiveConnectionMap;
    auto paint = [&](QArchMapBar& bar) {
        QImage image(600, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        bar.setShowName(false);
        bar.setLayoutRect(image.rect());
        QPainter painter(&image);
        bar.paint(&painter, windowBegin, windowEnd, nullptr);
        return image;
    };
    const QImage gateImage = paint(gate);
    const QImage yardImage = paint(yard);
    struct Case
    {
        int x;
        QRgb gate;
        QRgb yard;
    };
    const Case cases[] = {
        { 2, M::Recorded, M::Empty },
        { 150, M::Recorded, M::Empty },
        { 297, M::Recorded, M::Empty },
        { 303, M::Empty, M::Recorded },
        { 497, M::Empty, M::Recorded },
        { 503, M::Empty, M::Error },
        { 597, M::Empty, M::Error },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QColor(gateImage.pixel(c.x, 29)), QColor(c.gate)) << "gate, x " << c.x;
        EXPECT_EQ(QColor(yardImage.pixel(c.x, 29)), QColor(c.yard)) << "yard, x " << c.x;
    }

    // Each row's markers where its bookmarks' times fall, found by time and named in the tool tip;
    // the one after the window has no place. The icon's centre lies within two pixels of the time's
    // x (the row's 600 px span 599 steps; an even icon width has no middle pixel).
    ASSERT_EQ(gate.bookmarkRects().size(), 1);
    EXPECT_NEAR(gate.bookmarkRects().at(0).center().x(), 100, 2);
    EXPECT_EQ(gate.markerTimeNear(100), windowBegin + 100000);
    EXPECT_EQ(gate.toolTipAt(gate.bookmarkRects().at(0).center()), "gate");
    EXPECT_EQ(gate.markerTimeNear(450), 0) << "camera 3's bookmark is not on camera 1's row";
    ASSERT_EQ(yard.bookmarkRects().size(), 2);
    EXPECT_NEAR(yard.bookmarkRects().at(0).center().x(), 450, 2);
    EXPECT_TRUE(yard.bookmarkRects().at(1).isNull());
    EXPECT_EQ(yard.markerTimeNear(452), windowBegin + 450000);
    EXPECT_EQ(yard.toolTipAt(yard.bookmarkRects().at(0).center()), "yard");
    EXPECT_EQ(yard.markerTimeNear(100), 0);
    // The marker is painted: the icon's green over the strip's error red.
    const QPoint marker = yard.bookmarkRects().at(0).center();
    EXPECT_EQ(QColor(yardImage.pixel(marker)), QColor(0, 250, 0));
}

TEST_F(ArchMapBarKolsConnection, ThePreviewAsksTheServerForItsPictureAndShowsItWithTheTime)
{
    configure(0, loginReply(0xf, 0x1));
    fake.hold(IfSnapshotGet::IID);
    ASSERT_NO_FATAL_FAILURE(openLoggedIn());

    // The row's channel is the archive's; the request goes to the live one.
    const QString archived = device->channelObject(QStringLiteral("video"), 1, 0);
    const QString live = QStringLiteral("video..live..0..kols.1..1");
    QArchMapPreviewWidget preview(&hux);
    EXPECT_EQ(preview.liveChannel(archived), live);

    // The rest over the row ends: one request crosses to the server for the time under the pointer.
    const qint64 t = windowBegin + 125400;
    preview.showAt(QPoint(400, 400), archived, t);
    EXPECT_TRUE(preview.delayTimer()->isActive());
    EXPECT_EQ(preview.delayTimer()->interval(), 750);
    EXPECT_TRUE(snapshotRequests().isEmpty()) << "nothing before the delay";
    preview.onShow(); // the delay is up
    ASSERT_TRUE(fake.waitFor([&] { return snapshotRequests().size() == 1; }));
    const auto first = snapshotRequests().at(0);
    const QSnapshotGetRequest& asked = first.second->req();
    EXPECT_EQ(asked.time, t);
    EXPECT_TRUE(asked.archive);
    EXPECT_EQ(asked.format, "JPG");
    EXPECT_FALSE(asked.precise);
    EXPECT_EQ(QSize(asked.width, asked.height), preview.pictureLabel()->size());
    EXPECT_TRUE(preview.isRequestRunning());

    // The server's answer: its picture in the frame, its time of day in the line below.
    answerSnapshot(first.first, asked);
    ASSERT_TRUE(fake.waitFor([&] { return !preview.isRequestRunning(); }));
    ASSERT_FALSE(preview.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    auto shownColour = [&] {
        const QImage shown = preview.pictureLabel()->pixmap(Qt::ReturnByValue).toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    auto near = [](const QColor& a, const QColor& b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 40;
    };
    EXPECT_TRUE(near(shownColour(), colourAt(t))) << shownColour().name().toStdString();
    EXPECT_TRUE(preview.textLabel()->text().startsWith(QTimestamp::toTimeString(t) + ' '))
        << preview.textLabel()->text().toStdString();

    // A minute on: a new request and a new picture, of another colour.
    preview.showAt(QPoint(430, 400), archived, t + 60000);
    ASSERT_TRUE(fake.waitFor([&] { return snapshotRequests().size() == 2; }));
    const auto second = snapshotRequests().at(1);
    EXPECT_EQ(second.second->req().time, t + 60000);
    answerSnapshot(second.first, second.second->req());
    ASSERT_TRUE(fake.waitFor([&] { return !preview.isRequestRunning(); }));
    EXPECT_TRUE(near(shownColour(), colourAt(t + 60000))) << shownColour().name().toStdString();
    EXPECT_FALSE(near(colourAt(t), colourAt(t + 60000)));
    EXPECT_EQ(preview.shownTime(), t + 60000);
    EXPECT_TRUE(preview.textLabel()->text().startsWith(QTimestamp::toTimeString(t + 60000) + ' '));

    // Leaving while a request is out: the late answer is not shown.
    preview.showAt(QPoint(460, 400), archived, t + 9000);
    ASSERT_TRUE(fake.waitFor([&] { return snapshotRequests().size() == 3; }));
    preview.cancel();
    const auto third = snapshotRequests().at(2);
    answerSnapshot(third.first, third.second->req());
    loop.spin(50);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(preview.isHidden());
    EXPECT_FALSE(preview.isRequestRunning());
    EXPECT_TRUE(preview.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(preview.textLabel()->text().isEmpty());
    EXPECT_EQ(preview.shownTime(), 0);
}

namespace {

// Run by ArchMapBarKolsScreen.UnderXvfb in a child on a real X server.
class ArchMapBarKolsScreenChild : public ArchMapBarKolsConnection
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qgetenv("HUX_GL_CHILD").isEmpty()) << "run by ArchMapBarKolsScreen.UnderXvfb";
        ASSERT_NO_FATAL_FAILURE(ArchMapBarKolsConnection::SetUp());
        // The screen's own events too: exposures and repaints of the windows shown.
        fake.setSpin([this] {
            loop.io.run_for(std::chrono::milliseconds(2));
            QCoreApplication::processEvents();
        });
    }
    // What the screen shows now.
    static QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
};

// A window that shows one time bar row over a time span, as the bar widget paints its rows.
class RowHost : public QWidget
{
public:
    RowHost(qint64 begin, qint64 end)
        : m_begin(begin)
        , m_end(end)
    {
        setWindowFlags(Qt::FramelessWindowHint);
    }
    QArchMapBar* bar = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!bar)
            return;
        bar->setShowName(false);
        bar->setLayoutRect(rect());
        bar->paint(&painter, m_begin, m_end, nullptr);
    }

private:
    qint64 m_begin;
    qint64 m_end;
};

bool nearColour(const QColor& a, const QColor& b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// On the real screen: a camera row shows the recorder's map slots with the no-data colour around
// the reply and the server's bookmark at its x; the hover preview, after its delay, shows the
// server's own JPEG of its recording at the time under the pointer, with that frame's time.
TEST_F(ArchMapBarKolsScreenChild, DISABLED_TheRowAndThePreviewAreOnTheScreen)
{
    // Camera 1's recording: one colour a second (red, green, blue, yellow), H.264 with a key frame
    // a second, from the start of the window, 40 ms a frame.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("colours.h264"));
    ASSERT_TRUE(libavfixture::run({ "-filter_complex",
        "color=c=red:s=160x120:r=25:d=1[a];color=c=lime:s=160x120:r=25:d=1[b];"
        "color=c=blue:s=160x120:r=25:d=1[c];color=c=yellow:s=160x120:r=25:d=1[d];"
        "[a][b][c][d]concat=n=4:v=1:a=0[v]",
        "-map", "[v]", "-c:v", "libx264", "-g", "25", "-bf", "0", "-pix_fmt", "yuv420p", "-f", "h264", file }));
    const qint64 windowsEpoch = 116444736000000000LL;
    fake.command({ { "cmd", "recording" }, { "camera", 1 }, { "file", file }, { "format", "h264" }, { "code", 0 },
        { "time", windowBegin * 10000 + windowsEpoch }, { "step", 400000 } });
    fake.command({ { "cmd", "snapshot" }, { "iid", QString::fromLatin1(IfSnapshotGet::IID.toBytes().toHex()) } });
    configure(0, loginReply(0xf, 0x1));
    // Recorded, then nothing, then an error, in 200-second slots; one bookmark in the middle one.
    fake.command({ { "cmd", "map" },
        { "hex", QString::fromLatin1(mapReply(windowBegin, windowEnd, { 2, 0, 2 }, { 0, 0, 2 }, { 0, 0, 0 }).toHex()) } });
    serve({ bookmark(windowBegin + 300000, 1, QStringLiteral("gate")) });
    connectWithBookmarks();
    if (HasFatalFailure())
        return;

    const QString archived = device->channelObject(QStringLiteral("video"), 1, 0);
    // 800 px from 100 s before the window to 100 s after it: 1 px = 1 s.
    RowHost host(windowBegin - 100000, windowEnd + 100000);
    QArchMapBar row(&hux, &host);
    host.bar = &row;
    row.attach(&objects, archived);
    archive.setRange(windowBegin, windowEnd);
    ASSERT_TRUE(fake.waitFor([&] { return row.mapEnd() == windowEnd && row.bookmarks().size() == 1; }))
        << connection->archive()->mapConnection()->statusText().toStdString();
    host.setGeometry(50, 50, 800, 30);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.update();

    using M = QKolsArchiveConnectionMap;
    struct Case
    {
        int x;
        QRgb colour;
    };
    const Case cases[] = {
        { 5, QArchMapBar::NoData },
        { 97, QArchMapBar::NoData },
        { 103, M::Recorded },
        { 297, M::Recorded },
        { 303, M::Empty },
        { 497, M::Empty },
        { 503, M::Error },
        { 697, M::Error },
        { 703, QArchMapBar::NoData },
        { 795, QArchMapBar::NoData },
    };
    QImage shot;
    const auto stripShown = [&] {
        shot = screen();
        for (const Case& c : cases) {
            if (QColor(shot.pixel(host.mapToGlobal(QPoint(c.x, 29)))) != QColor(c.colour))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(fake.waitFor(stripShown, 20000));
    for (const Case& c : cases)
        EXPECT_EQ(QColor(shot.pixel(host.mapToGlobal(QPoint(c.x, 29)))), QColor(c.colour)) << "x " << c.x;
    // The bookmark's marker (the icon's green) where its time falls: 300 s into the window.
    ASSERT_EQ(row.bookmarkRects().size(), 1);
    const QPoint marker = row.bookmarkRects().at(0).center();
    EXPECT_NEAR(marker.x(), 400, 2);
    EXPECT_EQ(QColor(shot.pixel(host.mapToGlobal(marker))), QColor(0, 250, 0));

    // The preview over second 2 (blue) and then second 0 (red) of the recording.
    QArchMapPreviewWidget preview(&hux);
    const struct
    {
        qint64 at;
        QColor colour;
        qint64 frame;
    } hovers[] = { { windowBegin + 2500, QColor(0, 0, 255), windowBegin + 2480 },
        { windowBegin + 700, QColor(255, 0, 0), windowBegin + 680 } };
    bool first = true;
    for (const auto& h : hovers) {
        preview.showAt(host.mapToGlobal(QPoint(400, 0)), archived, h.at);
        if (first) {
            // A frame not yet shown waits "archive.previewDelay"; the test fires its timer instead.
            ASSERT_TRUE(preview.delayTimer()->isActive());
            EXPECT_EQ(preview.delayTimer()->interval(), 750);
            EXPECT_FALSE(preview.isRequestRunning()) << "nothing asked before the delay";
            preview.onShow();
            first = false;
        }
        // The shown frame asks at once for a time more than a second away.
        ASSERT_TRUE(preview.isRequestRunning());
        ASSERT_TRUE(fake.waitFor([&] { return !preview.isRequestRunning(); }, 20000));
        EXPECT_EQ(preview.shownTime(), h.at);
        EXPECT_TRUE(preview.textLabel()->text().startsWith(QTimestamp::toTimeString(h.frame) + ' '))
            << "the time of the server's frame: " << preview.textLabel()->text().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        QLabel* picture = preview.pictureLabel();
        const QPoint centre = picture->mapToGlobal(picture->rect().center());
        ASSERT_TRUE(fake.waitFor([&] { return nearColour(screen().pixelColor(centre), h.colour, 40); }, 20000))
            << "on the screen " << screen().pixelColor(centre).name().toStdString() << ", wanted "
            << h.colour.name().toStdString();
    }
    // The line under the picture is on the screen too: not all the frame's background.
    const QImage last = screen();
    const QRect line(preview.textLabel()->mapToGlobal(QPoint(0, 0)), preview.textLabel()->size());
    QSet<QRgb> colours;
    for (int x = line.left(); x <= line.right(); ++x)
        colours.insert(last.pixel(x, line.center().y()));
    EXPECT_GT(colours.size(), 1) << "the time and title are drawn";
}

TEST(ArchMapBarKolsScreen, UnderXvfb)
{
    XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";
    const QProcessEnvironment env = desktopGlChildEnvironment(xvfb.environment());
    const GlChildResult child = runGlChild(env, QStringLiteral("ArchMapBarKolsScreenChild.*"), 180000);
    EXPECT_TRUE(child.passed(1)) << child.report().constData();
}
