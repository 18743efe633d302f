#include "qhikvisioniboardconfigview.h"

#include "fakeiomoduledevice.h"
#include "hardwareguikit.h"
#include "qhuxpluginhardwarehikvision.h"

#include "dialogs/qviewhostdialog.h"

#include <gtest/gtest.h>

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace {

const QString kObject = QStringLiteral("object.hardware..srv1");
const QString kView = QStringLiteral("HikvisionIoBoardConfigView.") + kObject;

class HikvisionViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
        ASSERT_TRUE(device.bind(&kit.objects, kObject));
    }
    QList<QHikvisionIoChangeConfigReq> changes()
    {
        std::lock_guard<std::mutex> lock(device.mutex());
        return device.hikvisionChanges;
    }
    void setBoard(bool enabled, bool singleboard)
    {
        std::lock_guard<std::mutex> lock(device.mutex());
        device.hikvision.enabled = enabled;
        device.hikvision.singleboard = singleboard;
    }

    HardwareGuiKit kit;
    ModalDriver modals;
    QHuxPluginHardwareHikvision plugin;
    FakeIoModuleDevice device { &kit.main };
};

} // namespace

TEST_F(HikvisionViewTest, ThePluginRegistersTheFamilyAndOneViewByNameOnly)
{
    EXPECT_EQ(plugin.objectName(), "HuxPluginHardwareHikvision");
    EXPECT_TRUE(kit.views.hasFactory(QStringLiteral("HikvisionIoBoardConfigView")));
    EXPECT_FALSE(kit.views.hasFactory(QStringLiteral("HikvisionIoBoardAddView")));
    auto get = kit.make<IfHikvisionIoGetConfig>();
    EXPECT_TRUE(get);
    QHuxPluginHardwareHikvision again;
    EXPECT_TRUE(again.initialize(QString(), &kit.hux)); // already registered: still true
    EXPECT_TRUE(qobject_cast<HuxPluginInterface*>(&again));
    QWidget* none = kit.views.createView(
        nullptr, QStringLiteral("HikvisionIoBoardConfigViewX.") + kObject, nullptr, nullptr, QContextData());
    EXPECT_EQ(none, nullptr);
}

TEST_F(HikvisionViewTest, TheModeShownFollowsTheBoardAndApplyWritesThePairs)
{
    struct Row
    {
        bool enabled, singleboard;
        const char* checked;
    };
    const Row rows[] = { { false, false, "Disabled" }, { false, true, "Disabled" },
        { true, true, "Single card" }, { true, false, "Multiple cards" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.checked);
        setBoard(row.enabled, row.singleboard);
        QHikvisionIoBoardConfigView view(
            &kit.hux, kView, nullptr, nullptr, { { "hardwareId", "hik.1" } }, nullptr);
        const QRadioButton* checked = view.disabledButton()->isChecked() ? view.disabledButton()
            : view.singleButton()->isChecked()                           ? view.singleButton()
                                                                         : view.multipleButton();
        EXPECT_EQ(checked->text(), row.checked);
        EXPECT_EQ(view.findChild<QLabel*>("titleLabel")->text(), "Hikvision I/O Board");
    }

    // Disabled with singleboard false read: written back as (false, true) at once.
    setBoard(false, false);
    QHikvisionIoBoardConfigView view(
        &kit.hux, kView, nullptr, nullptr, { { "hardwareId", "hik.1" } }, nullptr);
    view.changeIoBoardConfig();
    view.multipleButton()->setChecked(true);
    view.changeIoBoardConfig();
    view.singleButton()->setChecked(true);
    view.changeIoBoardConfig();
    view.changeIoBoardConfig(); // unchanged: sent again
    const auto sent = changes();
    ASSERT_EQ(sent.size(), 4);
    const std::pair<bool, bool> expected[]
        = { { false, true }, { true, false }, { true, true }, { true, true } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i].hardwareId, "hik.1");
        EXPECT_EQ(sent[i].enabled, expected[i].first) << i;
        EXPECT_EQ(sent[i].singleboard, expected[i].second) << i;
    }
}

TEST_F(HikvisionViewTest, HostedWithoutHardwareIdAFailedLoadKeepsDisabledAndOkApplies)
{
    device.failCommand(QStringLiteral("HikvisionIoGetConfig"), 5);
    setBoard(true, false);
    QString failure;
    modals.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box) {
            failure = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
        return box != nullptr;
    });
    auto* host = new QViewHostDialog(kView, QStringLiteral("Board"), &kit.hux);
    auto* view = qobject_cast<QHikvisionIoBoardConfigView*>(host->view());
    ASSERT_TRUE(view);
    EXPECT_EQ(failure, "HikvisionIoGetConfig");
    EXPECT_TRUE(view->disabledButton()->isChecked());
    EXPECT_TRUE(view->hardwareId().isEmpty());
    {
        std::lock_guard<std::mutex> lock(device.mutex());
        ASSERT_EQ(device.hikvisionGets.size(), 1);
        EXPECT_EQ(device.hikvisionGets[0].hardwareId, QString());
    }
    ASSERT_TRUE(host->buttonBox()->button(QDialogButtonBox::Ok));
    host->buttonBox()->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(changes().size(), 1);
    EXPECT_FALSE(changes()[0].enabled);
    delete host;
}
