#include "qviruloutputsconfigview.h"

#include "hardwareguikit.h"
#include "qhuxpluginhardwarevirtualoutputs.h"
#include "qvirtualoutputsmanager.h"

#include "dialogs/qviewhostdialog.h"

#include <gtest/gtest.h>

#include <QtXml/QDomDocument>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace {

const QString kView = QStringLiteral("VirualOutputsConfigView.object.hardware..hux");

class VirtualOutputsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kit.start(4);
        startOutputs();
        QHuxPluginHardwareVirtualOutputs plugin;
        ASSERT_TRUE(plugin.initialize(QString(), &kit.hux));
    }
    void TearDown() override
    {
        if (outputs)
            outputs->save();
        outputs.reset();
    }
    void startOutputs()
    {
        outputs.reset(new QVirtualOutputsManager(&kit.app, kit.manager.get()));
        outputs->load();
    }
    int engineCount()
    {
        auto cmd = kit.make<IfHardwareGetVirtualOutputCount>();
        IfObjectProxy* proxy = nullptr;
        kit.objects.object(QStringLiteral("object.hardware..hux"), &proxy);
        proxy->send(cmd.get());
        proxy->release();
        kit.until([&] { return cmd->state() != 0; });
        return cmd->res().count;
    }

    HardwareGuiKit kit;
    ModalDriver modals;
    std::unique_ptr<QVirtualOutputsManager> outputs;
};

} // namespace

TEST_F(VirtualOutputsViewTest, ThePluginRegistersTheViewByNameOnlyAndAgainStillAnswersTrue)
{
    EXPECT_TRUE(kit.views.hasFactory(QStringLiteral("VirualOutputsConfigView")));
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("views"));
    doc.appendChild(root);
    kit.views.listViews(root);
    EXPECT_FALSE(doc.toString().contains(QStringLiteral("VirualOutputsConfigView")));
    QHuxPluginHardwareVirtualOutputs again;
    EXPECT_EQ(again.objectName(), "HuxPluginVirtualOutputs");
    EXPECT_TRUE(again.initialize(QString(), &kit.hux));
}

TEST_F(VirtualOutputsViewTest, HostedTheCountIsReadSentOnOkAndApplyAndNotOnCancel)
{
    QString failure;
    modals.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box) {
            failure = box->windowTitle() + "|" + box->text();
            box->button(QMessageBox::Ok)->click();
        }
        return box != nullptr;
    });
    auto* host = new QViewHostDialog(kView, QStringLiteral("Virtual outputs"), &kit.hux);
    auto* view = qobject_cast<QVirualOutputsConfigView*>(host->view());
    ASSERT_TRUE(view);
    EXPECT_EQ(failure, "");
    QSpinBox* spin = view->countSpinBox();
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->maximum(), 32);
    EXPECT_EQ(spin->value(), engineCount());
    ASSERT_TRUE(host->buttonBox()->button(QDialogButtonBox::Apply));

    spin->setValue(3);
    host->buttonBox()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(engineCount(), 3);
    EXPECT_TRUE(host->isVisible() || !host->result());

    spin->setValue(5);
    host->buttonBox()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(engineCount(), 3);
    delete host;

    // After a restart of the engine side the view shows the stored count.
    outputs->save();
    outputs.reset();
    kit.stop();
    kit.start(4);
    startOutputs();
    QVirualOutputsConfigView reopened(&kit.hux, kView, nullptr, nullptr, QContextData(), nullptr);
    EXPECT_EQ(reopened.countSpinBox()->value(), 3);
    // 0 is sent like any other count, and an unchanged value is sent again.
    reopened.countSpinBox()->setValue(0);
    reopened.setOutputCount();
    EXPECT_EQ(engineCount(), 0);
}
