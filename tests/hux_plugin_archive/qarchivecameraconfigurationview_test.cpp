#include "archiveguikit.h"
#include "dialogs/qviewhostdialog.h"
#include "fakeioprovider.h"
#include "interfaces/ifvideochannelservice.h"
#include "qarchivecameraconfigurationview.h"
#include "qhuxpluginarchive.h"
#include "views/qtabview.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextEdit>

using namespace archivegui;

namespace {

const QString Camera = QStringLiteral("video..live..0..hux..7");

// A live channel object that only has a name, as the device schema gives it.
class NamedChannel : public QRefCounted<IfVideoChannel>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfVideoChannel, IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool isConnected() const override { return true; }
    IfNotify* connectionNotify() override { return nullptr; }
    void send(IfMsgBase*) override { }
    IfNotify* messageNotify() override { return nullptr; }
    bool post(IfMsg*) override { return false; }
    void initState() override { }
    int streamCount() const override { return 1; }
    QString name() const override { return QStringLiteral("Gate camera"); }
};

QArchiveChannelInfo stored(Engine& engine, const QString& id)
{
    auto get = engine.make<IfArchiveGetChannel>();
    get->req().id = id;
    EXPECT_EQ(engine.send(Storage, get.get()), IfCmdBase::Success);
    return get->res().info;
}

class CameraPageTest : public ::testing::Test
{
protected:
    void SetUp() override { QCmdDialog::setDelays(1000, 1); }
    void TearDown() override
    {
        host.reset();
        page.reset();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    Engine& start(bool withArchive = true)
    {
        engineHolder.reset(new Engine(withArchive));
        plugin.initialize(QString(), &engineHolder->hux);
        engineHolder->hux.views.addFactory(QStringLiteral("TabView"), QString(), QString(), QString(),
            QTabView::factory(&engineHolder->hux, 0));
        return *engineHolder;
    }
    // The page as an operator reaches it: one tab of a camera's configuration in the host dialog.
    QArchiveCameraConfigurationView* openHosted(const QString& channel)
    {
        host.reset(new QViewHostDialog(QStringLiteral("TabView.1.ArchiveCameraConfigView.") + channel,
            QStringLiteral("Camera"), &engineHolder->hux));
        host->show();
        auto* tabs = qobject_cast<QTabWidget*>(host->view());
        return tabs ? qobject_cast<QArchiveCameraConfigurationView*>(tabs->widget(0)) : nullptr;
    }
    void pressApply()
    {
        QPushButton* apply = host->buttonBox()->button(QDialogButtonBox::Apply);
        ASSERT_NE(apply, nullptr);
        apply->click();
    }

    BoxCloser closer;
    QHuxPluginArchive plugin;
    std::unique_ptr<Engine> engineHolder;
    std::unique_ptr<QViewHostDialog> host;
    std::unique_ptr<QArchiveCameraConfigurationView> page;
};

TEST_F(CameraPageTest, AnUnrecordedCameraIsEnabledThroughTheHostsApplyAndFollowsTheEngine)
{
    Engine& engine = start();
    engine.createArchive();
    QArchiveCameraConfigurationView* view = openHosted(Camera);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->channelId(), Camera);
    ASSERT_TRUE(view->configurationWidget()->isVisible());
    EXPECT_FALSE(view->notAvailableLabel()->isVisible());
    // Not recorded: "Stream 1", unchecked, 1 sec, "Always" (the form's), the option off.
    EXPECT_FALSE(view->enableCheckBox()->isChecked());
    EXPECT_EQ(view->streamComboBox()->currentText(), QStringLiteral("Stream 1"));
    EXPECT_EQ(view->bufferSizeSpinBox()->value(), 1);
    EXPECT_EQ(view->bufferSizeSpinBox()->suffix(), QStringLiteral(" sec"));
    EXPECT_EQ(view->bufferSizeSpinBox()->maximum(), 999);
    EXPECT_TRUE(view->modeButton(0)->isChecked());
    EXPECT_FALSE(view->disconnectCheckBox()->isEnabled());
    EXPECT_EQ(view->statusTextEdit()->toPlainText(), engine.status().status);
    EXPECT_FALSE(view->statusTextEdit()->toPlainText().isEmpty());

    // The disconnect option follows the radios.
    view->modeButton(2)->click();
    EXPECT_TRUE(view->disconnectCheckBox()->isEnabled());
    view->modeButton(1)->click();
    EXPECT_FALSE(view->disconnectCheckBox()->isEnabled());
    view->modeButton(2)->click();

    view->enableCheckBox()->setChecked(true);
    view->streamComboBox()->setCurrentIndex(1);
    view->bufferSizeSpinBox()->setValue(5000);
    EXPECT_EQ(view->bufferSizeSpinBox()->value(), 999);
    view->bufferSizeSpinBox()->setValue(5);
    view->bufferIFramesCheckBox()->setChecked(true);
    engine.hux.log.take();
    pressApply();
    EXPECT_EQ(engine.hux.log.commands.value(0), QStringLiteral("ArchiveAddChannel"));
    QArchiveChannelInfo info = stored(engine, Camera);
    EXPECT_FALSE(info.id.isEmpty());
    EXPECT_EQ(info.streamNumber, 1);
    EXPECT_EQ(info.recMode, 2);
    EXPECT_EQ(info.bufferSize, 5);
    EXPECT_TRUE(info.bufferIFrames);
    // The engine's notification reloads the page: its statistics are the stored channel's.
    ASSERT_TRUE(
        waitFor([&] { return engine.hux.log.commands.contains(QStringLiteral("ArchiveGetChannel")); }));
    EXPECT_EQ(view->queueFramesLabel()->text(), QString::number(info.elementsInQueue));
    EXPECT_EQ(view->queueSizeLabel()->text(), QStringLiteral("%1 kb").arg(info.allocatedMemory / 1024));
    EXPECT_TRUE(view->enableCheckBox()->isChecked());
    EXPECT_TRUE(view->modeButton(2)->isChecked());

    // A second page of the same camera opens with what is stored, its box checked.
    host.reset();
    view = openHosted(Camera);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->enableCheckBox()->isChecked());
    EXPECT_EQ(view->streamComboBox()->currentIndex(), 1);
    EXPECT_EQ(view->bufferSizeSpinBox()->value(), 5);
    EXPECT_TRUE(view->disconnectCheckBox()->isEnabled());

    // Unchecked and applied: the channel is removed, then the status is read again.
    view->enableCheckBox()->setChecked(false);
    view->statusTextEdit()->clear();
    engine.hux.log.take();
    pressApply();
    EXPECT_EQ(engine.hux.log.commands.value(0), QStringLiteral("ArchiveDelChannel"));
    EXPECT_EQ(view->statusTextEdit()->toPlainText(), engine.status().status);
    EXPECT_TRUE(stored(engine, Camera).id.isEmpty());
    EXPECT_TRUE(closer.boxes.isEmpty()) << qPrintable(closer.boxes.join('\n'));
}

TEST_F(CameraPageTest, AStoredModeBeyondTheRadiosTheStatisticsAndWhatApplySends)
{
    // A storage object that answers GetChannel with a stored record and keeps what is applied.
    Engine& engine = start(false);
    QIfPtr<NamedChannel> channel(new NamedChannel);
    ASSERT_TRUE(engine.app->objects()->registerObject(Camera, channel.get()));
    FakeIoProvider storage(engine.app->mainThread());
    QArchiveChannelInfo answer;
    answer.id = Camera;
    answer.streamNumber = 2;
    answer.recMode = 5;
    answer.bufferSize = 12;
    answer.allocatedMemory = 1536;
    answer.elementsInQueue = 40;
    storage.setReply([&](IfMsgBase* message) {
        IfArchiveGetChannel* get = nullptr;
        if (message->queryInterface(IfArchiveGetChannel::IID, reinterpret_cast<void**>(&get)) && get) {
            get->res().info = answer;
            get->release();
        }
    });
    storage.setAnswer(IfCmdBase::Success);
    ASSERT_TRUE(storage.bind(engine.app->objects(), Storage));

    struct Case
    {
        qint32 allocatedMemory;
        const char* shown;
    } const cases[] = { { 1536, "1 kb" }, { 1023, "0 kb" } };
    for (const Case& c : cases) {
        answer.allocatedMemory = c.allocatedMemory;
        page.reset(new QArchiveCameraConfigurationView(&engine.hux,
            QStringLiteral("ArchiveCameraConfigView.") + Camera, nullptr, nullptr, QContextData()));
        EXPECT_EQ(page->queueSizeLabel()->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(page->queueFramesLabel()->text(), QStringLiteral("40"));
    }
    EXPECT_TRUE(page->configurationWidget()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->enableCheckBox()->isChecked());
    EXPECT_TRUE(page->modeButton(2)->isChecked());
    EXPECT_TRUE(page->disconnectCheckBox()->isEnabled());
    EXPECT_EQ(page->streamComboBox()->currentIndex(), 2);
    EXPECT_EQ(page->bufferSizeSpinBox()->value(), 12);

    storage.clear();
    page->disconnectCheckBox()->setChecked(true);
    page->apply();
    const auto added = storage.receivedOf<IfArchiveAddChannel>();
    ASSERT_EQ(added.size(), 1);
    const QArchiveChannelInfo& sent = added.first()->req().info;
    EXPECT_EQ(sent.id, Camera);
    EXPECT_EQ(sent.recMode, 2);
    EXPECT_EQ(sent.streamNumber, 2);
    EXPECT_TRUE(sent.disconnectDVR);
    EXPECT_EQ(sent.bufferSize, 12);
    // The name is the channel's display name; the statistics are the engine's to fill.
    EXPECT_EQ(sent.name, QStringLiteral("Gate camera"));
    EXPECT_EQ(sent.allocatedMemory, 0);
    EXPECT_EQ(sent.elementsInQueue, 0);

    // A failed load leaves the form as it was and reports the failure.
    storage.setAnswer(IfCmdBase::Failed);
    storage.setReply(nullptr);
    page.reset(new QArchiveCameraConfigurationView(
        &engine.hux, QStringLiteral("ArchiveCameraConfigView.") + Camera, nullptr, nullptr, QContextData()));
    EXPECT_EQ(page->streamComboBox()->currentIndex(), 2); // the constructor's "Stream 3"
    EXPECT_FALSE(page->enableCheckBox()->isChecked());
    EXPECT_EQ(closer.boxes.size(), 1);
    page.reset();
}

} // namespace
