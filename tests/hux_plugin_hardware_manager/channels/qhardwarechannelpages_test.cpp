#include "channels/qhardwarechannelnameconfigview.h"
#include "channels/qhardwareinputconfigview.h"
#include "channels/qhardwareoutputconfigview.h"

#include "hardwareguikit.h"
#include "qhardwareiochannelhelpers.h"

#include "dialogs/qviewhostdialog.h"
#include "fakeclockscheduler.h"
#include "general/qiomessages.h"
#include "interfaces/ifoutput.h"

#include <gtest/gtest.h>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace {

// The output plugin's side of a real output helper: applies every "SetOutput" it gets.
struct OutputPlugin
{
    void setOutput(int, IfSetOutput* cmd)
    {
        received << cmd->req().on;
        helper->setOutputState(cmd->req().on);
        cmd->setResult(true);
    }
    QHardwareOutputChannelHelper* helper = nullptr;
    QList<bool> received;
};

class ChannelPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kit.start(4);
        QHardwareType type;
        type.id = QStringLiteral("board");
        type.itemName = QStringLiteral("board");
        type.categoryId = QStringLiteral("IoBoard");
        type.object = QStringLiteral("object.board");
        ASSERT_TRUE(kit.manager->addHardwareType(type));
        QHardwareDeviceData d;
        d.hardwareId = QStringLiteral("board.1");
        d.manufacturer = QStringLiteral("Acme");
        d.model = QStringLiteral("X1");
        d.address = QStringLiteral("10.0.0.5");
        ASSERT_TRUE(kit.manager->addHardwareDevice(d));
    }
    void TearDown() override
    {
        if (helper)
            helper->stop();
        helper.reset();
    }
    void startOutput(bool normalStateAvailable, IfTaskScheduler* scheduler = nullptr)
    {
        helper = std::make_unique<QHardwareOutputChannelHelper>(
            QStringLiteral("board.1"), 0, &kit.app, scheduler ? scheduler : &kit.main, kit.manager.get());
        plugin.helper = helper.get();
        helper->setNormalStateAvailable(normalStateAvailable);
        ASSERT_TRUE(helper->proxy()->registerHandlerForChannel(&plugin, &OutputPlugin::setOutput));
        ASSERT_TRUE(helper->start());
    }
    // Answers every failure box and keeps its text.
    void collectBoxes(int count)
    {
        for (int i = 0; i < count; ++i) {
            modals.then([this](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box) {
                    boxes << box->windowTitle() + "|" + box->text();
                    box->button(QMessageBox::Ok)->click();
                }
                return box != nullptr;
            });
        }
    }
    template <class View> View* page(QViewHostDialog* host) { return qobject_cast<View*>(host->view()); }

    HardwareGuiKit kit;
    ModalDriver modals;
    OutputPlugin plugin;
    std::unique_ptr<QHardwareOutputChannelHelper> helper;
    QStringList boxes;
};

} // namespace

TEST(ChannelPageCaptionTest, DefaultCaptionsByType)
{
    const QList<QPair<QString, QString>> cases { { "input", "Input 1" }, { "output", "Output 1" },
        { "audio", "Audio Channel 1" }, { "video", "Camera 1" }, { "sensor", "Sensor 1" }, { "serial", "Channel 1" },
        { "zone", "Channel 1" } };
    for (const auto& c : cases)
        EXPECT_EQ(QHardwareChannelNameConfigView::defaultCaption(c.first, 0), c.second);
}

TEST_F(ChannelPagesTest, TheOutputPageReadsAndWritesTheRealHelper)
{
    startOutput(true);
    kit.views.addFactory("HardwareOutputConfigView", QString(), QString(), QString(),
        new QGenericViewFactory<QHardwareOutputConfigView>(&kit.hux, 0));
    kit.views.addFactory("HardwareChannelNameConfigView", QString(), QString(), QString(),
        new QGenericViewFactory<QHardwareChannelNameConfigView>(&kit.hux, 0));
    const QString object = helper->channelObject();

    QViewHostDialog names("HardwareChannelNameConfigView." + object, "name", &kit.hux);
    EXPECT_EQ(page<QHardwareChannelNameConfigView>(&names)->banner()->text(), "Output 1 - Acme X1 10.0.0.5");

    auto host = std::make_unique<QViewHostDialog>("HardwareOutputConfigView." + object, "output", &kit.hux);
    auto* view = page<QHardwareOutputConfigView>(host.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->banner()->text(), "Output - Acme X1 10.0.0.5");
    EXPECT_EQ(view->switchOffSpinBox()->text(), "Disabled");
    EXPECT_EQ(view->switchOffSpinBox()->maximum(), 999999);
    EXPECT_FALSE(view->normalStateComboBox()->isHidden());
    EXPECT_EQ(view->normalStateComboBox()->currentIndex(), 0);

    view->normalStateComboBox()->setCurrentIndex(1);
    view->switchOffSpinBox()->setValue(7);
    view->nameEdit()->setText("Gate");
    host->buttonBox()->button(QDialogButtonBox::Apply)->click();
    EXPECT_TRUE(helper->isNormallyClosed());
    EXPECT_TRUE(boxes.isEmpty());
    host.reset();

    // Read back by a new page: what the helper keeps.
    QViewHostDialog again("HardwareOutputConfigView." + object, "output", &kit.hux);
    auto* reread = page<QHardwareOutputConfigView>(&again);
    EXPECT_EQ(reread->normalStateComboBox()->currentIndex(), 1);
    EXPECT_EQ(reread->switchOffSpinBox()->value(), 7);
    EXPECT_EQ(reread->nameEdit()->text(), "Gate");
}

TEST_F(ChannelPagesTest, AHiddenNormalStateStillSendsTheLoadedValueAndEachFailureHasItsBox)
{
    // A channel object served by a stand-in: the name commands fail, the configuration answers.
    FakeHardwarePlugin channel(&kit.main, "hux");
    const QString object = QStringLiteral("output..live..0..hux..5");
    ASSERT_TRUE(channel.connect(&kit.objects, object));
    channel.answer("HardwareGetChannelName", 5);
    channel.answer("HardwareSetChannelName", 9);
    channel.answer("OutputConfigSet", 5);
    collectBoxes(2);
    QWidget host;
    QHardwareOutputConfigView view(&kit.hux, "HardwareOutputConfigView." + object, nullptr, nullptr, QContextData(),
        &host);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.value(0), "HardwareGetChannelName|Invalid argument provided!");
    boxes.clear();
    channel.received.clear();
    collectBoxes(2);
    view.normalStateComboBox()->hide();
    view.applyChanges();
    EXPECT_EQ(channel.received, QStringList({ "HardwareSetChannelName", "OutputConfigSet" }));
    EXPECT_EQ(boxes, QStringList({ "HardwareSetChannelName|Command not supported!",
                         "OutputConfigSet|Invalid argument provided!" }));
}

TEST_F(ChannelPagesTest, TheStoredSettingsDriveTheRealOutputOnTheInjectedClock)
{
    // The helper's queue is a clock the test moves: its queued work runs from the event loop (so the
    // page's commands are served while their wait dialog runs), its timed tasks only on advance.
    QFakeClockScheduler clock;
    QTimer pump;
    pump.setInterval(1);
    QObject::connect(&pump, &QTimer::timeout, [&] { clock.runPending(); });
    pump.start();
    startOutput(true, &clock);
    kit.views.addFactory("HardwareOutputConfigView", QString(), QString(), QString(),
        new QGenericViewFactory<QHardwareOutputConfigView>(&kit.hux, 0));
    const QString object = helper->channelObject();
    IfObjectProxy* rawProxy = nullptr;
    ASSERT_TRUE(kit.objects.object(object, &rawProxy));
    const QIfPtr<IfObjectProxy> proxy = QIfPtr<IfObjectProxy>::adopt(rawProxy);
    IfOutput* rawOutput = nullptr;
    ASSERT_TRUE(kit.objects.object(object, &rawOutput));
    const QIfPtr<IfOutput> output = QIfPtr<IfOutput>::adopt(rawOutput);
    auto setOutput = [&](bool on) {
        auto cmd = kit.make<IfSetOutput>();
        cmd->req().on = on;
        proxy->send(cmd.get());
        return HardwareGuiKit::until([&] { return cmd->isFinished(); }) && cmd->state() == IfCmdBase::Success;
    };

    struct Case
    {
        int normalState; // the page's choice: 0 normally open, 1 normally closed
        int seconds;
        bool rawOn; // what the device gets for the user's "on"
    };
    const QList<Case> cases { { 0, 3, true }, { 1, 7, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normalState);
        {
            QViewHostDialog host("HardwareOutputConfigView." + object, "output", &kit.hux);
            auto* view = page<QHardwareOutputConfigView>(&host);
            ASSERT_TRUE(view);
            view->normalStateComboBox()->setCurrentIndex(c.normalState);
            view->switchOffSpinBox()->setValue(c.seconds);
            host.buttonBox()->button(QDialogButtonBox::Apply)->click();
        }
        ASSERT_EQ(helper->switchOffAfterSec(), c.seconds);
        ASSERT_EQ(helper->isNormallyClosed(), c.normalState == 1);
        plugin.received.clear();

        // A user's "on": the device gets it (inverted when normally closed), the output shows on.
        ASSERT_TRUE(setOutput(true));
        EXPECT_EQ(plugin.received, QList<bool>({ c.rawOn }));
        EXPECT_TRUE(output->outputState());
        clock.advance(qint64(c.seconds) * 1000 - 1);
        EXPECT_EQ(plugin.received.size(), 1) << "not before the delay";
        clock.advance(1);
        ASSERT_TRUE(HardwareGuiKit::until([&] { return plugin.received.size() == 2; }));
        EXPECT_EQ(plugin.received.last(), !c.rawOn) << "switched off by the helper";
        EXPECT_FALSE(output->outputState());
        clock.advance(60000);
        EXPECT_EQ(plugin.received.size(), 2) << "once";

        // A user's "off" arms nothing.
        ASSERT_TRUE(setOutput(false));
        clock.advance(60000);
        EXPECT_EQ(plugin.received.size(), 3);
    }
    helper->stop();
    helper.reset();
    clock.runPending();
}
