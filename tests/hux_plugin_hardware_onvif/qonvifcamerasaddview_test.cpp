#include "onvifguikit.h"
#include "qonvifcamerasaddview.h"

#include "qhuxutils.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

const QString kManager = QStringLiteral("object.hardware..hux");
const QString kView = QStringLiteral("OnvifCamerasAddView.") + kManager;

QHardwareDeviceData camera(const QString& address, const QString& model, const QString& xaddrs = QString())
{
    QHardwareDeviceData d;
    d.address = address;
    d.manufacturer = QStringLiteral("Acme");
    d.model = model;
    d.login = QStringLiteral("admin");
    d.password = QStringLiteral("secret-%1").arg(model);
    d.parameters << QHardwareDeviceParameter { QStringLiteral("XAddrs"),
        xaddrs.isEmpty() ? QStringLiteral("http://%1/onvif/device_service").arg(address) : xaddrs };
    d.parameters << QHardwareDeviceParameter { QStringLiteral("firmware"), QStringLiteral("1.2.3") };
    return d;
}

class OnvifCamerasAddViewTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(bench.bind(kManager)); }
    std::unique_ptr<QOnvifCamerasAddView> open()
    {
        return std::make_unique<QOnvifCamerasAddView>(
            &bench.hux, kView, nullptr, nullptr, QContextData(), &host);
    }
    void tick(QOnvifCamerasAddView* view, int row)
    {
        view->cameraList()->topLevelItem(row)->setCheckState(1, Qt::Checked);
    }

    OnvifGuiKit bench;
    QWidget host;
};

} // namespace

TEST_F(OnvifCamerasAddViewTest, AnEmptyFirstPollStartsOneDiscoveryAndAListedCameraStartsNone)
{
    {
        auto view = open();
        EXPECT_EQ(bench.fake.discoveryStarts, 1);
        EXPECT_EQ(bench.fake.received(),
            QStringList({ "HardwareDiscoveryData", "OnvifGetDebugTrace", "HardwareDiscoveryStart",
                "HardwareDiscoveryData" }));
        EXPECT_TRUE(host.property("applyButton").toBool());
        // Discovering: the buttons and the bar follow, the list waits for the next poll.
        EXPECT_FALSE(view->progressBar()->isHidden());
        EXPECT_TRUE(view->cancelButton()->isEnabled());
        EXPECT_FALSE(view->startButton()->isEnabled());
        EXPECT_FALSE(view->addButton()->isEnabled());
        EXPECT_FALSE(view->cameraList()->isEnabled());
        EXPECT_TRUE(view->pollTimer()->isActive());
        EXPECT_EQ(view->pollTimer()->interval(), 1000);
        EXPECT_TRUE(view->pollTimer()->isSingleShot());
    }
    bench.fake.clearReceived();
    bench.fake.discoveryRunning = false;
    bench.fake.discovered = { camera("10.0.0.5", "A") };
    auto view = open();
    EXPECT_EQ(bench.fake.discoveryStarts, 1);
    EXPECT_FALSE(bench.fake.received().contains("HardwareDiscoveryStart"));
    EXPECT_EQ(view->cameraList()->topLevelItemCount(), 1);
    EXPECT_TRUE(view->progressBar()->isHidden());
    EXPECT_TRUE(view->startButton()->isEnabled());
    EXPECT_FALSE(view->pollTimer()->isActive());
}

TEST_F(OnvifCamerasAddViewTest, ThePollsChainUntilTheEndReportAndEachRebuildsTheList)
{
    auto view = open();
    ASSERT_TRUE(view->pollTimer()->isActive());
    bench.fake.discovered = { camera("10.0.0.5", "A") };
    view->pollTimer()->stop();
    view->getDiscoveryData();
    ASSERT_EQ(view->cameraList()->topLevelItemCount(), 1);
    EXPECT_TRUE(view->pollTimer()->isActive());
    // A tick made during the discovery is lost with the next rebuild.
    tick(view.get(), 0);
    bench.fake.discovered << camera("10.0.0.6", "B");
    bench.fake.discoveryRunning = false;
    view->pollTimer()->stop();
    view->getDiscoveryData();
    EXPECT_EQ(view->cameraList()->topLevelItemCount(), 2);
    EXPECT_EQ(view->cameraList()->topLevelItem(0)->checkState(1), Qt::Unchecked);
    EXPECT_FALSE(view->pollTimer()->isActive());
    EXPECT_TRUE(view->cameraList()->isEnabled());
    EXPECT_TRUE(view->progressBar()->isHidden());
    EXPECT_FALSE(view->cancelButton()->isEnabled());
    // Column 0 is 30 wide, the others their contents and 20 more.
    EXPECT_EQ(view->cameraList()->columnWidth(0), 30);

    // Cancel sends the command and nothing else; the next poll finds the discovery stopped.
    view->startDiscovery();
    EXPECT_TRUE(view->cancelButton()->isEnabled());
    view->cancelDiscovery();
    EXPECT_EQ(bench.fake.discoveryCancels, 1);
    EXPECT_TRUE(view->cancelButton()->isEnabled());
    view->pollTimer()->stop();
    view->getDiscoveryData();
    EXPECT_FALSE(view->cancelButton()->isEnabled());

    // A failed poll keeps the list and ends the polling.
    bench.fake.discoveryRunning = true;
    bench.fake.fail("HardwareDiscoveryData", IfCmdBase::Failed);
    QString box;
    bench.answerBox(&box);
    view->getDiscoveryData();
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(box.startsWith("HardwareDiscoveryData|"));
    EXPECT_EQ(view->cameraList()->topLevelItemCount(), 2);
    EXPECT_FALSE(view->pollTimer()->isActive());
}

TEST_F(OnvifCamerasAddViewTest, TickedCamerasAreAddedWithTheirAddressesAndTheChosenLogins)
{
    // Two records of one address: two rows, one entry (the later one); double blanks keep an empty address.
    bench.fake.discovered = { camera("10.0.0.5", "A"),
        camera("10.0.0.5", "B", "http://10.0.0.5/a  http://x/b"), camera("10.0.0.7", "C") };
    bench.fake.discovered[2].hardwareId = QStringLiteral("onvifcamera.1");
    auto view = open();
    ASSERT_EQ(view->cameraList()->topLevelItemCount(), 3);
    EXPECT_EQ(view->cameraTable().size(), 2);
    EXPECT_EQ(view->cameraTable().value("10.0.0.5").model, "B");
    EXPECT_TRUE(view->cameraList()->topLevelItem(0)->icon(0).isNull());

    // Global login: every ticked camera gets the two fields, also empty ones.
    tick(view.get(), 0);
    tick(view.get(), 1);
    view->loginEdit()->setText("root");
    view->applyChanges();
    ASSERT_TRUE(HardwareGuiKit::until([&] { return bench.fake.added.size() == 2; }));
    for (const QOnvifCameraData& c : bench.fake.added) {
        EXPECT_EQ(c.address, "10.0.0.5");
        EXPECT_EQ(c.model, "B");
        EXPECT_EQ(c.login, "root");
        EXPECT_EQ(c.password, "");
        EXPECT_EQ(c.firmware, "1.2.3");
        EXPECT_EQ(c.xaddrs, QStringList({ "http://10.0.0.5/a", "", "http://x/b" }));
        EXPECT_EQ(c.hardwareId, "");
        EXPECT_EQ(c.httpPort, 80);
        EXPECT_EQ(c.rtspPort, 554);
    }

    // Per camera: the row's cells.
    bench.fake.added.clear();
    view->globalLoginBox()->setChecked(false);
    EXPECT_FALSE(view->cameraList()->isColumnHidden(4));
    EXPECT_FALSE(view->loginEdit()->isEnabled());
    view->cameraList()->topLevelItem(0)->setCheckState(1, Qt::Unchecked);
    view->cameraList()->topLevelItem(1)->setCheckState(1, Qt::Unchecked);
    tick(view.get(), 2);
    view->cameraList()->topLevelItem(2)->setText(4, "operator");
    view->applyChanges();
    ASSERT_TRUE(HardwareGuiKit::until([&] { return bench.fake.added.size() == 1; }));
    EXPECT_EQ(bench.fake.added[0].login, "operator");
    EXPECT_EQ(bench.fake.added[0].password, "secret-C");
}

TEST_F(OnvifCamerasAddViewTest, NothingTickedWarnsAndSendsNothing)
{
    bench.fake.discovered = { camera("10.0.0.5", "A") };
    auto view = open();
    bench.fake.clearReceived();
    QString box;
    bench.answerBox(&box);
    view->applyChanges();
    EXPECT_TRUE(bench.settle());
    EXPECT_EQ(box, "Warinig!|No camera was selected!");
    HardwareGuiKit::spin(20);
    EXPECT_TRUE(bench.fake.received().isEmpty());
}

TEST_F(OnvifCamerasAddViewTest, ANotListedCameraByItsUriReplacesTheEntryOfItsHost)
{
    bench.fake.discovered = { camera("10.0.0.5", "A") };
    auto view = open();
    bench.answerInput("http://10.0.0.5:8080/onvif/device_service");
    view->addCamera();
    EXPECT_TRUE(bench.settle());
    ASSERT_EQ(view->cameraList()->topLevelItemCount(), 2);
    const QHardwareDeviceData entry = view->cameraTable().value("10.0.0.5");
    EXPECT_EQ(entry.manufacturer, "ONVIF");
    EXPECT_EQ(entry.model, "Camera");
    ASSERT_EQ(entry.parameters.size(), 1);
    EXPECT_EQ(entry.parameters[0].value, "http://10.0.0.5:8080/onvif/device_service");

    // Cancelled, empty or no URL at all: nothing is added.
    for (const auto& answer : { std::make_pair(QStringLiteral("http://10.0.0.9/"), false),
             std::make_pair(QString(), true), std::make_pair(QStringLiteral("http://[bad"), true) }) {
        bench.answerInput(answer.first, answer.second);
        view->addCamera();
        EXPECT_TRUE(bench.settle());
    }
    EXPECT_EQ(view->cameraList()->topLevelItemCount(), 2);

    // A later poll drops the added row; the entry stays unless the poll reports the address.
    view->getDiscoveryData();
    EXPECT_EQ(view->cameraList()->topLevelItemCount(), 1);
    EXPECT_EQ(view->cameraTable().value("10.0.0.5").model, "A");
}

TEST_F(OnvifCamerasAddViewTest, TheSelectionMenuAndTheMaskedPasswordColumn)
{
    bench.fake.discovered = { camera("10.0.0.5", "A"), camera("10.0.0.6", "B") };
    auto view = open();
    QString pick = QStringLiteral("Select all");
    QHuxUtils::setSelectionMenuRunner([&](QMenu* menu, const QPoint&) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == pick)
                return a;
        return nullptr;
    });
    view->showContextMenu(QPoint(5, 5));
    EXPECT_EQ(view->cameraList()->topLevelItem(1)->checkState(1), Qt::Checked);
    pick = QStringLiteral("Clear selection");
    view->showContextMenu(QPoint(5, 5));
    EXPECT_EQ(view->cameraList()->topLevelItem(0)->checkState(1), Qt::Unchecked);
    tick(view.get(), 0);
    pick.clear(); // dismissed
    view->showContextMenu(QPoint(5, 5));
    EXPECT_EQ(view->cameraList()->topLevelItem(0)->checkState(1), Qt::Checked);
    QHuxUtils::setSelectionMenuRunner(nullptr);

    // The password is never shown in clear: painted masked, edited in a password field.
    EXPECT_EQ(view->delegate()->maskedText("secret-A").size(), 8);
    EXPECT_NE(view->delegate()->maskedText("secret-A"), "secret-A");
    QWidget parent;
    QStyleOptionViewItem option;
    const QModelIndex password = view->cameraList()->model()->index(0, 5);
    std::unique_ptr<QWidget> editor(view->delegate()->createEditor(&parent, option, password));
    auto* edit = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    editor.release();
    for (int column : { 0, 1, 2, 3 })
        EXPECT_EQ(
            view->delegate()->createEditor(&parent, option, view->cameraList()->model()->index(0, column)),
            nullptr);
}

TEST_F(OnvifCamerasAddViewTest, TheDebugTraceIsReadAtOpeningAndAClickSendsItsState)
{
    bench.fake.discovered = { camera("10.0.0.5", "A") };
    bench.fake.traces.insert(QString(), true);
    {
        auto view = open();
        EXPECT_TRUE(view->traceBox()->isChecked());
        view->traceBox()->click();
        ASSERT_TRUE(HardwareGuiKit::until([&] { return !bench.fake.traces.value(QString()); }));
    }
    // Unanswered: the box is hidden.
    bench.fake.fail("OnvifGetDebugTrace", IfCmdBase::NotSupported);
    bench.answerBox(nullptr);
    auto view = open();
    EXPECT_TRUE(bench.settle());
    EXPECT_TRUE(view->traceBox()->isHidden());
}
