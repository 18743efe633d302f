// The alarm road through a real hux: logged in to the fake central server, whose engine serves the
// alarm engine at "object.alarms", the program's alarms plugin loads the alarm definitions and
// fetches their sound into "<settings>/core/AlarmSounds"; a Critical alarm raised by the engine is
// sounded on the sound server (its tone is in the recording of the null sink's monitor) and makes
// the manager fetch the unhandled list again; the program ends cleanly after that.

#include "dvralarms/qdvralarmmessages.h"
#include "fakealarmobject.h"
#include "huxdesktop.h"
#include "huxtestkit.h"
#include "pulseaudioserver.h"
#include "soundstats.h"

#include <QtCore/QtMath>

#include <cmath>

namespace {

// Power of one frequency in 16-bit mono PCM (Goertzel), per sample.
double tonePower(const QByteArray& pcm, int rate, double hz)
{
    const int n = pcm.size() / 2;
    if (n == 0)
        return 0;
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const double k = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double s = samples[i] / 32768.0 + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / n;
}

} // namespace

TEST(HuxAlarmsRoad, TheDefinitionsSoundIsFetchedAndANewCriticalAlarmIsSounded)
{
    if (QStandardPaths::findExecutable("openbox").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty()
        || QStandardPaths::findExecutable("xdotool").isEmpty()
        || QStandardPaths::findExecutable("sox").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "openbox, imagemagick, xdotool and sox are needed";
    QString error;
    QPulseAudioServer* pulse = QPulseAudioServer::shared(&error);
    if (!pulse)
        HUX_SKIP_WITHOUT_TOOL() << error.toStdString();

    QTemporaryDir work;
    const QString wav = work.filePath("fire.wav");
    ASSERT_TRUE(soundtest::makeTone(wav, 3.0, 880, 0.9));
    QFile tone(wav);
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    const QByteArray toneBytes = tone.readAll();

    FakeCentralServer central;
    registerDvrAlarmMessages(central.app()->ioManager());
    central.addDeviceObject(QStringLiteral("object.alarms"));
    FakeAlarmObject engine(central.app(), central.app()->mainThread(), QStringLiteral("centralServer"));
    ASSERT_TRUE(engine.bind());
    QDvrAlarmConfiguration fire;
    fire.id = QStringLiteral("a1");
    fire.name = QStringLiteral("Fire");
    fire.message = QStringLiteral("Smoke in the hall");
    fire.severity = 3;
    fire.data.sound = QStringLiteral("C:\\alarms\\fire.wav");
    engine.setConfigurations({ fire });
    engine.setSound(fire.data.sound, toneBytes);
    ASSERT_TRUE(central.start());
    central.addAccount("boss", central.administrator("boss-pw"));

    HuxRun hux;
    {
        QSettings ini(hux.settingsPath() + "/hux.ini", QSettings::IniFormat);
        QVariantMap server;
        server.insert("id", "srv");
        server.insert("description", "Central");
        server.insert("serverManager", true);
        server.insert("address", central.address());
        server.insert("port", int(central.port()));
        server.insert("login", "boss");
        server.insert("password", "boss-pw");
        ini.setValue("connectionAddressBook/addressList", QVariantList { server });
        QSettings core(hux.settingsPath() + "/core/core.ini", QSettings::IniFormat);
        core.setValue("core/showAdministratorToolTip", false);
    }
    const QString display = hux.display();
    ASSERT_FALSE(display.isEmpty());
    huxdesktop::WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start({ "-s", "1" }, huxdesktop::glEnvironment()));

    // The definitions are loaded once the central server's alarm object is bound: its sound is
    // fetched into the engine settings' "AlarmSounds" under its plain file name.
    const QString local = hux.settingsPath() + "/core/AlarmSounds/fire.wav";
    QDeadlineTimer deadline(60000);
    while (!QFileInfo(local).isFile() && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo(local).isFile()) << hux.runTexts().join("\n").toStdString();
    QFile fetched(local);
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), toneBytes);
    // The unhandled list is asked for beside the definitions, not necessarily before the sound lands.
    while (engine.calls("DvrAlarmsGetUnhandledList") < 1 && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_GE(engine.calls("DvrAlarmsGetUnhandledList"), 1);

    // A Critical alarm, due in ten minutes: a tile in the index-3 colour with the red badge.
    // Silence before the alarm: what is heard after it is the alarm's.
    QByteArray before;
    ASSERT_TRUE(pulse->record(QStringLiteral("hux_null.monitor"), 44100, 200, &before, &error))
        << error.toStdString();
    EXPECT_LT(tonePower(before, 44100, 880), 1e-5);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 id = engine.raise("a1", "centralServer", "input", 1, now, now + 600000);
    double heard = 0;
    for (int round = 0; round < 15 && heard < 1e-4; ++round) {
        QByteArray pcm;
        if (!pulse->record(QStringLiteral("hux_null.monitor"), 44100, 200, &pcm, &error))
            break;
        heard = qMax(heard, tonePower(pcm, 44100, 880));
    }
    EXPECT_GT(heard, 1e-4) << "the alarm's tone is played; " << error.toStdString();

    // The raised alarm made the manager ask for the unhandled list again.
    QDeadlineTimer asked(30000);
    while (engine.calls("DvrAlarmsGetUnhandledList") < 2 && !asked.hasExpired())
        QThread::msleep(50);
    EXPECT_GE(engine.calls("DvrAlarmsGetUnhandledList"), 2);
    EXPECT_EQ(engine.unhandled().size(), 1);
    EXPECT_EQ(engine.unhandled().value(0).id, id);

    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0) << hux.process().readAllStandardError().right(4000).toStdString();
}
