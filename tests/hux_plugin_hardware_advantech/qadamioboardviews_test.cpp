#include "qadamioboardviews.h"

#include "fakeiomoduledevice.h"
#include "hardwareguikit.h"
#include "qhuxpluginhardwareadvantech.h"

#include <gtest/gtest.h>

#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

const QString kObject = QStringLiteral("object.hardware..srv1");

QHardwareDeviceData module(
    const char* manufacturer, const char* address, const char* model, const char* id = "")
{
    QHardwareDeviceData d;
    d.manufacturer = manufacturer;
    d.address = address;
    d.model = model;
    d.hardwareId = id;
    return d;
}

class AdamViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerHardwareManagerMessages(kit.app.ioManager());
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        ASSERT_TRUE(device.bind(&kit.objects, kObject));
    }
    template <class T> T locked(const std::function<T()>& read)
    {
        std::lock_guard<std::mutex> lock(device.mutex());
        return read();
    }
    // Answers the next modal widget: a message box with the button, an input dialog with the text
    // (an empty text cancels it).
    void answerBox(QMessageBox::StandardButton button, QString* seen = nullptr)
    {
        modals.then([=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box) {
                if (seen)
                    *seen = box->windowTitle() + "|" + box->text();
                box->button(button)->click();
            }
            return box != nullptr;
        });
    }
    void answerInput(const QString& text)
    {
        modals.then([=](QWidget* w) {
            auto* input = qobject_cast<QInputDialog*>(w);
            if (input) {
                if (text.isEmpty()) {
                    input->reject();
                } else {
                    input->setTextValue(text);
                    input->accept();
                }
            }
            return input != nullptr;
        });
    }

    HardwareGuiKit kit;
    ModalDriver modals;
    QHuxPluginHardwareAdvantech plugin;
    FakeIoModuleDevice device { &kit.main };
};

} // namespace

TEST_F(AdamViewTest, ThePluginRegistersTheFamilyAndTwoViewsByNameOnly)
{
    EXPECT_EQ(plugin.objectName(), "HuxHardwareAdvantech");
    EXPECT_TRUE(kit.views.hasFactory(QStringLiteral("AdamIoBoardAddView")));
    EXPECT_TRUE(kit.views.hasFactory(QStringLiteral("AdamIoBoardConfigView")));
    EXPECT_TRUE(kit.make<IfAdvantechAdamAdd>());
    QHuxPluginHardwareAdvantech again;
    EXPECT_TRUE(again.initialize(QString(), &kit.hux));
}

TEST_F(AdamViewTest, TheListShowsAdvantechOnlyRetriesOnceWhenEmptyAndAddsTickedRowsInOrder)
{
    {
        std::lock_guard<std::mutex> lock(device.mutex());
        device.foundOnStart = { module("Advantech", "10.0.0.5", "ADAM-6050", "adam.1"),
            module("advantech", "10.0.0.6", "ADAM-6060"), module("Moxa", "10.0.0.7", "E1210"),
            module("Advantech", "10.0.0.8", "ADAM-6017") };
    }
    QAdamIoBoardAddView view(&kit.hux, "AdamIoBoardAddView." + kObject, nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(device.received(),
        (QStringList { "HardwareDiscoveryData", "HardwareDiscoveryStart", "HardwareDiscoveryData" }));
    EXPECT_EQ(locked<QStringList>([&] { return device.discoveryCategories; }),
        (QStringList { "IoBoard", "IoBoard", "IoBoard" }));
    QTreeWidget* list = view.moduleList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "10.0.0.5");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "ADAM-6017");
    EXPECT_EQ(list->columnWidth(0), 30);

    // Nothing ticked: the warning, nothing sent.
    QString warning;
    answerBox(QMessageBox::Ok, &warning);
    view.applyChanges();
    EXPECT_EQ(warning, "Warinig!|No I/O module has been selected!");
    list->topLevelItem(1)->setCheckState(1, Qt::Checked);
    list->topLevelItem(0)->setCheckState(1, Qt::Checked);
    view.applyChanges();
    const auto adds = locked<QList<QAdvantechAdamAddReq>>([&] { return device.adamAdds; });
    ASSERT_EQ(adds.size(), 1);
    EXPECT_EQ(adds[0].ips, (QStringList { "10.0.0.5", "10.0.0.8" }));
    EXPECT_EQ(list->topLevelItemCount(), 2); // not reloaded

    // Not listed: cancelled sends nothing, a text is sent as it stands.
    answerInput(QString());
    view.addOtherAddress();
    answerInput("192.168.1.77");
    view.addOtherAddress();
    const auto more = locked<QList<QAdvantechAdamAddReq>>([&] { return device.adamAdds; });
    ASSERT_EQ(more.size(), 2);
    EXPECT_EQ(more[1].ips, QStringList { "192.168.1.77" });
}

TEST_F(AdamViewTest, AnEmptyDiscoveryIsAskedOnceMore)
{
    QAdamIoBoardAddView view(&kit.hux, "AdamIoBoardAddView." + kObject, nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(view.moduleList()->topLevelItemCount(), 0);
    EXPECT_EQ(device.received().size(), 3);
}

TEST_F(AdamViewTest, ConfigurationAsksBeforeAChangeAndSendsNothingUnchanged)
{
    {
        std::lock_guard<std::mutex> lock(device.mutex());
        device.adam = { "ADAM-6050 hall", { "10.0.0.5", "10.0.0.1", "255.255.255.0" } };
    }
    QAdamIoBoardConfigView view(&kit.hux, "AdamIoBoardConfigView." + kObject, nullptr, nullptr,
        { { "hardwareId", "adam.1" } }, nullptr);
    EXPECT_EQ(view.titleLabel()->text(), "ADAM-6050 hall");
    EXPECT_EQ(view.ipEdit()->text(), "10.0.0.5");
    EXPECT_EQ(view.subnetEdit()->text(), "255.255.255.0");
    EXPECT_EQ(view.gatewayEdit()->text(), "10.0.0.1");
    view.applyChanges();
    EXPECT_TRUE(modals.idle());
    EXPECT_TRUE(locked<QList<QAdvantechAdamChangeConfigReq>>([&] { return device.adamChanges; }).isEmpty());

    // No keeps the edits and sends nothing.
    view.gatewayEdit()->setText("10.0.0.254");
    QString question;
    answerBox(QMessageBox::No, &question);
    view.applyChanges();
    EXPECT_TRUE(
        question.startsWith("Network configuration change|You are about to change ADAM-6050 hall network"));
    EXPECT_EQ(view.gatewayEdit()->text(), "10.0.0.254");
    EXPECT_TRUE(locked<QList<QAdvantechAdamChangeConfigReq>>([&] { return device.adamChanges; }).isEmpty());

    // Yes sends all three; a second apply without edits sends nothing.
    answerBox(QMessageBox::Yes);
    view.applyChanges();
    view.applyChanges();
    const auto changes = locked<QList<QAdvantechAdamChangeConfigReq>>([&] { return device.adamChanges; });
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].hardwareId, "adam.1");
    EXPECT_EQ(changes[0].network.ip, "10.0.0.5");
    EXPECT_EQ(changes[0].network.gateway, "10.0.0.254");
    EXPECT_EQ(changes[0].network.subnet, "255.255.255.0");

    // Without "hardwareId" the empty identifier is asked for.
    QAdamIoBoardConfigView bare(&kit.hux, "AdamIoBoardConfigView." + kObject, nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(locked<QList<QAdvantechAdamGetConfigReq>>([&] { return device.adamGets; }).value(1).hardwareId,
        QString());
}

TEST_F(AdamViewTest, AHugeDiscoveryAnswerIsShownAndNothingIsSentUnasked)
{
    {
        std::lock_guard<std::mutex> lock(device.mutex());
        for (int i = 0; i < 100000; ++i)
            device.discovered << module(i % 2 ? "Advantech" : "Other", "10.0.0.1", "ADAM");
        device.discovered << module("Advantech", "10.0.0.2", QByteArray(1 << 20, 'm').constData());
    }
    QAdamIoBoardAddView view(&kit.hux, "AdamIoBoardAddView." + kObject, nullptr, nullptr, {}, nullptr);
    EXPECT_EQ(view.moduleList()->topLevelItemCount(), 50001);
    EXPECT_EQ(device.received(), QStringList { "HardwareDiscoveryData" });
    EXPECT_TRUE(locked<QList<QAdvantechAdamAddReq>>([&] { return device.adamAdds; }).isEmpty());
}
