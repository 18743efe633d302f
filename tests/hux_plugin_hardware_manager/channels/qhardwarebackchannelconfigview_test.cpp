#include "channels/qhardwarebackchannelconfigview.h"

#include "audioroadkit.h"
#include "hardwareguikit.h"
#include "heldfifo.h"
#include "localaudioengine.h"
#include "pulseaudioserver.h"
#include "qcorepluginaudioplayer.h"
#include "qhardwareaudiobackchannelhelper.h"
#include "requiretool.h"
#include "services/qaudioplayermanager.h"

#include "dialogs/qmodalloops.h"

#include "general/qaudiomessages.h"
#include "interfaces/cmdlineinterface.h"
#include "qmediaframeallocator.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace {

// The GUI's parameters as the command line gives them.
class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class OptionsHux : public HardwareGuiHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    AudioPlayerInterface* audio() override { return player; }
    Options options;
    AudioPlayerInterface* player = nullptr;
};

class BackChannelPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(clips.isValid());
        kit.app.setFrameAllocator(&frames);
        hux.coreApp = &kit.app;
        hux.gui = &kit.main;
        kit.start(4);
        QHardwareType type;
        type.id = QStringLiteral("cam");
        type.itemName = QStringLiteral("cam");
        type.categoryId = QStringLiteral("NetworkCamera");
        type.object = QStringLiteral("object.cam");
        ASSERT_TRUE(kit.manager->addHardwareType(type));
        QHardwareDeviceData d;
        d.hardwareId = QStringLiteral("cam.1");
        d.manufacturer = QStringLiteral("Acme");
        d.model = QStringLiteral("Speaker");
        d.address = QStringLiteral("10.0.0.7");
        ASSERT_TRUE(kit.manager->addHardwareDevice(d));
        startHelper();
        QHardwareBackChannelConfigView::setFileChooser(
            [this](QWidget*, const QString&, const QString&, const QString&) { return chosen; });
    }
    void TearDown() override
    {
        QHardwareBackChannelConfigView::setFileChooser(nullptr);
        stopHelper();
    }
    void startHelper()
    {
        helper = std::make_unique<QHardwareAudioBackChannelHelper>(QStringLiteral("cam.1"), 0, &kit.app, &kit.main,
            kit.manager.get());
        ASSERT_TRUE(helper->start());
    }
    void stopHelper()
    {
        if (helper)
            helper->stop();
        helper.reset();
    }
    // A clip made by sox: rate, channels and length in samples.
    QString clip(const QString& name, int rate, int channels, qint64 samples)
    {
        const QString path = clips.filePath(name);
        // The rate and channels given to the null input, so that the length in samples is the file's.
        const int rc = QProcess::execute(QStringLiteral("sox"), { "-r", QString::number(rate), "-c",
            QString::number(channels), "-n", "-b", "16", path, "synth", QString::number(samples) + "s", "sine", "440",
            "vol", "0.5" });
        EXPECT_EQ(rc, 0) << qPrintable(name);
        return path;
    }
    std::unique_ptr<QHardwareBackChannelConfigView> open()
    {
        return std::make_unique<QHardwareBackChannelConfigView>(&hux, "HardwareBackChannelConfigView." +
            helper->channelObject(), nullptr, nullptr, QContextData(), &host);
    }
    void expectBox(QString* text)
    {
        modals.then([text](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box) {
                *text = box->windowTitle() + "|" + box->text();
                box->button(QMessageBox::Ok)->click();
            }
            return box != nullptr;
        });
    }
    QAudioBackGetSoundRes stored(const QString& name)
    {
        auto cmd = kit.make<IfAudioBackGetSound>();
        cmd->req().name = name;
        IfObjectProxy* proxy = nullptr;
        kit.objects.object(helper->channelObject(), &proxy);
        proxy->send(cmd.get());
        proxy->release();
        kit.until([&] { return cmd->state() != 0; });
        return cmd->res();
    }
    static QStringList rows(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    HardwareGuiKit kit;
    OptionsHux hux;
    QMediaFrameAllocator frames;
    ModalDriver modals;
    QWidget host;
    QTemporaryDir clips;
    QString chosen;
    std::unique_ptr<QHardwareAudioBackChannelHelper> helper;
};

} // namespace

TEST_F(BackChannelPageTest, TheDecodedSizeLimitNamesAndFormats)
{
    auto page = open();
    EXPECT_EQ(page->banner()->text(), "Audio backchannel - Acme Speaker 10.0.0.7");
    EXPECT_EQ(page->maxSoundFileSizeKb(), 2048);

    chosen = clip("exact.wav", 8000, 1, 1048576);
    page->addSound();
    EXPECT_EQ(rows(page->soundList()), QStringList({ "exact" }));
    EXPECT_EQ(stored("exact").data.size(), 2097152);

    QString box;
    expectBox(&box);
    chosen = clip("over.wav", 8000, 1, 1048577);
    page->addSound();
    EXPECT_EQ(box, "Warning!|Decoded sound clip should be less than 2048KB!");
    EXPECT_EQ(rows(page->soundList()), QStringList({ "exact" }));

    chosen = clip("door.bell.wav", 44100, 2, 4410);
    page->addSound();
    const QAudioBackGetSoundRes door = stored("door");
    EXPECT_EQ(door.frequency, 44100);
    EXPECT_EQ(door.data.size(), 4410 * 2); // stereo became mono
    expectBox(&box);
    chosen = clip("door.wav", 8000, 1, 800);
    page->addSound();
    EXPECT_EQ(box, "AudioBackAddSound|Invalid argument provided!");
    EXPECT_EQ(rows(page->soundList()), QStringList({ "exact", "door" }));

    // Not a sound file: the loader's own text.
    const QString text = clips.filePath("notes.wav");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some words, no RIFF header");
    file.close();
    expectBox(&box);
    chosen = text;
    page->addSound();
    EXPECT_TRUE(box.startsWith("Warning!|")) << qPrintable(box);
    EXPECT_GT(box.size(), int(strlen("Warning!|")));

    // Cancelled file dialog: nothing; Play without a row: the error box.
    chosen.clear();
    page->addSound();
    page->soundList()->setCurrentItem(nullptr);
    expectBox(&box);
    page->playSound();
    EXPECT_EQ(box, "Error|No sound selected !");

    // Remove, then a new page after a restart of the helper lists what it keeps.
    page->soundList()->setCurrentRow(0);
    page->delSound();
    EXPECT_EQ(rows(page->soundList()), QStringList({ "door" }));
    page.reset();
    stopHelper();
    startHelper();
    EXPECT_EQ(rows(open()->soundList()), QStringList({ "door" }));
}

// "Add Sound" while the decoder is held in the middle of a long file, and the end comes: the
// closing's end of every loop, or the view deleted under the decode (a logout). The decode's wait
// returns at once, and the view (when still there) adds nothing and shows nothing.
TEST_F(BackChannelPageTest, TheEndDuringAHeldDecodeLeavesTheViewUntouched)
{
    const QString full = clip("long.wav", 8000, 1, 80000);
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QStringList shown;
    modals.then([&shown](QWidget* w) {
        shown << w->windowTitle();
        return true;
    });
    for (const bool deleteView : { false, true }) {
        SCOPED_TRACE(deleteView ? "view deleted" : "loops ended");
        const QString path = clips.filePath(deleteView ? "held2.wav" : "held1.wav");
        HeldFifo fifo(path, bytes.left(16044));
        ASSERT_TRUE(fifo.isMade());
        chosen = path;
        auto page = open();
        QHardwareBackChannelConfigView* raw = page.get();
        bool ended = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ended || !fifo.isHeld())
                return;
            ended = true;
            if (deleteView)
                page.reset();
            else
                QModalLoops::endAll(&host, 0, [] {});
            // The reader then sees the end of the file, which a decoder stopping in a read needs.
            fifo.close();
        });
        poll.start(1);
        raw->addSound();
        EXPECT_TRUE(ended) << "the decode was held when the end came";
        poll.stop();
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join(", "));
        if (page)
            EXPECT_EQ(rows(page->soundList()), QStringList());
        EXPECT_TRUE(stored("long").data.isEmpty());
        page.reset();
        // The next loops are not ended.
        EXPECT_TRUE(kit.until([] { return !QModalLoops::ending(); }));
    }
}

TEST_F(BackChannelPageTest, TheLimitComesFromTheCommandLine)
{
    hux.options.values.insert("audioback.maxSoundFileSizeKb", 512);
    auto page = open();
    EXPECT_EQ(page->maxSoundFileSizeKb(), 512);
    QString box;
    expectBox(&box);
    chosen = clip("long.wav", 8000, 1, 512 * 512 + 1);
    page->addSound();
    EXPECT_EQ(box, "Warning!|Decoded sound clip should be less than 512KB!");
    chosen = clip("fits.wav", 8000, 1, 512 * 512);
    page->addSound();
    EXPECT_EQ(rows(page->soundList()), QStringList({ "fits" }));
}

TEST_F(BackChannelPageTest, PlaySendsTheStoredClipToTheLocalPlayer)
{
    QString error;
    QPulseAudioServer* server = QPulseAudioServer::shared(&error);
    if (!server)
        HUX_SKIP_WITHOUT_TOOL() << error.toStdString();
    // The real player plugin in an engine of its own, as the GUI's player manager reaches it, on the
    // private server's null sink.
    localaudio::LocalAudioEngine engine(true);
    QCorePluginAudioPlayer plugin(QStringLiteral("localAudio"), 0);
    ASSERT_TRUE(plugin.init(engine.app(), QString()));
    plugin.start();
    {
        EngineHux audioHux;
        audioHux.coreApp = engine.app();
        QAudioPlayerManager audio(&audioHux);
        ASSERT_TRUE(audio.isLocalPlayerAvailable());
        ASSERT_TRUE(audio.setDevice(QStringLiteral("hux_null")));
        hux.player = &audio;

        // Three seconds of the clip maker's 440 Hz at 8 kHz mono, stored by the helper and played
        // from the list.
        auto page = open();
        chosen = clip("tone.wav", 8000, 1, 3 * 8000);
        page->addSound();
        chosen = clip("quiet.wav", 8000, 1, 800);
        page->addSound();
        ASSERT_EQ(rows(page->soundList()), QStringList({ "tone", "quiet" }));
        // The recording must hold the tone well above another frequency.
        page->soundList()->setCurrentRow(0);
        page->playSound();
        bool heard = false;
        for (int round = 0; round < 100 && !heard; ++round) {
            QByteArray pcm;
            ASSERT_TRUE(server->record(QStringLiteral("hux_null.monitor"), 8000, 200, &pcm, &error))
                << error.toStdString();
            const double p = power(pcm, 8000, 440);
            heard = p > 1e4 && p > 100 * power(pcm, 8000, 1000);
        }
        EXPECT_TRUE(heard) << "the clip's 440 Hz tone on the null sink";
        page.reset();
        hux.player = nullptr;
    }
    plugin.stop();
    plugin.exit();
}

TEST_F(BackChannelPageTest, PlayWithoutALocalPlayerSaysSo)
{
    auto page = open();
    chosen = clip("tone.wav", 8000, 1, 800);
    page->addSound();
    page->soundList()->setCurrentRow(0);
    QString box;
    expectBox(&box);
    page->playSound();
    EXPECT_EQ(box, "Error|Audio device not available!");
}
