#include "channels/qhardwarechannelnameconfigview.h"
#include "channels/qhardwareinputconfigview.h"
#include "channels/qhardwareoutputconfigview.h"

#include "hardwareguikit.h"
#include "qhardwareiochannelhelpers.h"

#include "dialogs/qviewhostdialog.h"
#include "general/qiomessages.h"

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
    void startOutput(bool normalStateAvailable)
    {
        helper = std::make_unique<QHardwareOutputChannelHelper>(QStringLiteral("board.1"), 0, &kit.app, &kit.main,
            kit.manager.get());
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
