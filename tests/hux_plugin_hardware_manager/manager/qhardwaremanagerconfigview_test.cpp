#include "manager/qhardwaremanagerconfigview.h"

#include "hardwareguikit.h"
#include "manager/qaddhardwaredevicewizard.h"
#include "manager/qhardwarechannelmanagerdialog.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

const QString kView = QStringLiteral("HardwareManagerConfigView.object.hardware..hux");

class HardwareManagerViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kit.start(4);
        addType("rtspcamera", "NetworkCamera", "RtspCameraAddView", "RtspCameraConfigView");
        addType("board", "IoBoard", "", "BoardConfigView");
        ASSERT_TRUE(rtsp.connect(&kit.objects, "object.rtspcamera"));
        ASSERT_TRUE(board.connect(&kit.objects, "object.board"));
        addDevice("rtspcamera.0", "Generic", "RTSP", kit.schema({ { "video", 0 }, { "audio", 0 } }));
        addDevice("board.1", "Acme", "X1", kit.schema({ { "output", 0 }, { "serial", 0 }, { "relay", 0 } }));
        // The camera feeds DVR channel 0 and the board's port DVR channel 2.
        ASSERT_EQ(kit.manager->deviceChannel(channel("video", "rtspcamera.0", 0), 0), 0);
        ASSERT_EQ(kit.manager->deviceChannel(channel("serial", "board.1", 0), 2), 2);
        ASSERT_EQ(kit.manager->deviceChannel(channel("relay", "board.1", 0), 1), 1);
        for (const char* v : { "RtspCameraAddView", "RtspCameraConfigView", "BoardConfigView", "CameraPage" })
            kit.recordView(v);
    }
    void TearDown() override
    {
        QHardwareManagerConfigView::setMenuRunner(nullptr);
        QHardwareChannelManagerDialog::setNumberInput(nullptr);
    }
    void addType(const QString& id, const QString& category, const QString& addView, const QString& configView)
    {
        QHardwareType type;
        type.id = id;
        type.itemName = id + " item";
        type.categoryId = category;
        type.addView = addView;
        type.configView = configView;
        type.object = "object." + id;
        ASSERT_TRUE(kit.manager->addHardwareType(type));
    }
    void addDevice(const QString& id, const QString& manufacturer, const QString& model, const QString& schema)
    {
        QHardwareDeviceData d;
        d.hardwareId = id;
        d.manufacturer = manufacturer;
        d.model = model;
        d.address = "10.0.0." + id.section('.', 1);
        d.schema = schema;
        ASSERT_TRUE(kit.manager->addHardwareDevice(d));
    }
    static QHardwareChannel channel(const QString& type, const QString& id, int n)
    {
        QHardwareChannel c;
        c.channelType = type;
        c.hardwareId = id;
        c.channel = n;
        return c;
    }
    std::unique_ptr<QHardwareManagerConfigView> open()
    {
        auto view = std::make_unique<QHardwareManagerConfigView>(&kit.hux, kView, nullptr, nullptr, QContextData(),
            nullptr);
        view->resize(944, 706);
        return view;
    }
    static QTreeWidgetItem* find(QTreeWidget* tree, const QString& text)
    {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return items.isEmpty() ? nullptr : items.first();
    }
    // The next message box is answered with `button`; `seen` gets its "<title>|<text>".
    void answerBox(QMessageBox::StandardButton button, QString* seen = nullptr)
    {
        modals.then([button, seen](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box)
                return false;
            if (seen)
                *seen = box->windowTitle() + "|" + box->text();
            if (QAbstractButton* b = box->button(button))
                b->click();
            else
                box->done(button);
            return true;
        });
    }
    static QTreeWidgetItem* category(QTreeWidget* tree, const QString& text)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->text(0) == text)
                return tree->topLevelItem(i);
        }
        return nullptr;
    }

    HardwareGuiKit kit;
    FakeHardwarePlugin rtsp { &kit.main, "hux" };
    FakeHardwarePlugin board { &kit.main, "hux" };
    ModalDriver modals;
};

} // namespace

TEST_F(HardwareManagerViewTest, TheTreeShowsCategoriesDevicesChannelsAndTheirLinks)
{
    auto view = open();
    QTreeWidget* tree = view->tree();
    QTreeWidgetItem* cameras = category(tree, "NETWORK CAMERAS");
    QTreeWidgetItem* boards = category(tree, "I/O BOARDS");
    ASSERT_TRUE(cameras && boards);
    EXPECT_FALSE(cameras->isHidden());
    EXPECT_TRUE(cameras->isExpanded());
    EXPECT_EQ(cameras->flags(), Qt::ItemIsEnabled);
    // The rebuild's own settings are undone: the tree scrolls per pixel and paints again.
    EXPECT_EQ(tree->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    EXPECT_TRUE(tree->updatesEnabled());
    EXPECT_TRUE(category(tree, "SERIAL PORTS")->isHidden());
    EXPECT_TRUE(category(tree, "UNKNOWN")->isHidden());

    QTreeWidgetItem* camera = find(tree, "Generic RTSP");
    ASSERT_TRUE(camera);
    EXPECT_FALSE(camera->isExpanded());
    EXPECT_EQ(camera->text(2), "10.0.0.0");
    EXPECT_TRUE(camera->data(0, QHardwareManagerConfigView::RemovableRole).toBool());
    EXPECT_FALSE(find(tree, "Acme X1")->data(0, QHardwareManagerConfigView::RemovableRole).toBool());

    struct Row {
        QString name;
        QString link;
        bool enabled;
        QString status;
    };
    const QList<Row> rows {
        { "video 1", "CAMERA 1", true, "" },
        { "audio 1", "turned off", false, "double click to activate..." },
        { "serial 1", "PORT 3", true, "" },
        { "relay 1", "CHANNEL 2", true, "" },
        { "output 1", "turned off", false, "double click to activate..." },
    };
    for (const Row& r : rows) {
        QTreeWidgetItem* item = find(tree, r.name);
        ASSERT_TRUE(item) << qPrintable(r.name);
        EXPECT_EQ(item->text(1), r.link) << qPrintable(r.name);
        EXPECT_EQ(!item->isDisabled(), r.enabled) << qPrintable(r.name);
        EXPECT_EQ(item->text(3), r.status) << qPrintable(r.name);
        EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable);
    }
    EXPECT_EQ(find(tree, "video 1")->toolTip(1).left(8), "CAMERA 1");
}

namespace {

// The column widths a plain tree gets from Qt's own sizing with every row shown, plus the view's
// margin: the same rows, spans and hidden rows, everything expanded.
QList<int> expandedWidths(QTreeWidget* tree)
{
    QTreeWidget plain;
    plain.setFont(tree->font());
    plain.setRootIsDecorated(tree->rootIsDecorated());
    plain.setColumnCount(tree->columnCount());
    plain.setHeaderItem(tree->headerItem()->clone());
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        plain.addTopLevelItem(tree->topLevelItem(i)->clone());
        plain.topLevelItem(i)->setFirstColumnSpanned(tree->topLevelItem(i)->isFirstColumnSpanned());
        plain.topLevelItem(i)->setHidden(tree->topLevelItem(i)->isHidden());
    }
    plain.expandAll();
    QList<int> widths;
    for (int c = 0; c < plain.columnCount(); ++c) {
        plain.resizeColumnToContents(c);
        widths << plain.columnWidth(c) + 30;
    }
    return widths;
}

QList<int> widths(QTreeWidget* tree)
{
    QList<int> out;
    for (int c = 0; c < tree->columnCount(); ++c)
        out << tree->columnWidth(c);
    return out;
}

} // namespace

TEST_F(HardwareManagerViewTest, ColumnsFitEveryRowTheCollapsedChannelsIncluded)
{
    // The widest text sits in a collapsed device: a channel's error state.
    QHardwareState broken;
    broken.message = QStringLiteral("Connection refused by the camera at its configured RTSP port");
    broken.error = true;
    kit.manager->setHardwareState(channel("audio", "rtspcamera.0", 0), broken);
    auto view = open();
    QTreeWidget* tree = view->tree();
    QTreeWidgetItem* audio = find(tree, "audio 1");
    ASSERT_TRUE(audio);
    ASSERT_FALSE(audio->parent()->isExpanded());
    ASSERT_EQ(audio->text(3), broken.message);
    const QList<int> rebuilt = widths(tree);
    EXPECT_EQ(rebuilt, expandedWidths(tree));
    // Wide enough for the collapsed row's message, not merely for the rows shown.
    EXPECT_GT(rebuilt.at(3), tree->fontMetrics().horizontalAdvance(broken.message));

    // A state change sizes the columns again over every row.
    broken.message += QStringLiteral(", and again after three retries of the connection");
    kit.manager->setHardwareState(channel("audio", "rtspcamera.0", 0), broken);
    ASSERT_TRUE(kit.until([&] { return audio->text(3) == broken.message; }));
    EXPECT_GT(tree->columnWidth(3), rebuilt.at(3));
    EXPECT_EQ(widths(tree), expandedWidths(tree));

    // Cells measured in one font are measured again in another.
    QFont larger = tree->font();
    larger.setPointSize(larger.pointSize() * 2);
    tree->setFont(larger);
    const int before = tree->columnWidth(3);
    QHardwareState late;
    late.message = QStringLiteral("Late");
    late.error = true;
    kit.manager->setHardwareState(channel("video", "rtspcamera.0", 0), late);
    ASSERT_TRUE(kit.until([&] { return find(tree, "video 1")->text(3) == late.message; }));
    EXPECT_GT(tree->columnWidth(3), before);
    EXPECT_EQ(widths(tree), expandedWidths(tree));
}

TEST_F(HardwareManagerViewTest, NotificationsRebuildOrUpdateInPlace)
{
    auto view = open();
    QTreeWidget* tree = view->tree();
    tree->setCurrentItem(find(tree, "Generic RTSP"));
    EXPECT_TRUE(view->removeButton()->isEnabled());
    EXPECT_TRUE(view->configureButton()->isEnabled());

    // A device-level error state: shown in place, the current row kept.
    QHardwareState broken;
    broken.message = QStringLiteral("No connection");
    broken.error = true;
    QTreeWidgetItem* camera = find(tree, "Generic RTSP");
    QSignalSpy changed(tree->model(), &QAbstractItemModel::dataChanged);
    kit.manager->setHardwareState(QStringLiteral("rtspcamera.0"), broken);
    ASSERT_TRUE(kit.until([&] { return camera->text(3) == "No connection"; }));
    EXPECT_EQ(tree->currentItem(), camera);
    // The tree's model announces the changed text (no roles named: all of them), so that the view
    // paints it again.
    bool announced = false;
    for (const QList<QVariant>& args : changed) {
        const QModelIndex from = args.at(0).toModelIndex();
        const QModelIndex to = args.at(1).toModelIndex();
        const QVector<int> roles = args.at(2).value<QVector<int>>();
        announced = announced
            || (from.column() <= 3 && to.column() >= 3 && (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                && tree->model()->data(from.sibling(from.row(), 3)).toString() == "No connection");
    }
    EXPECT_TRUE(announced);
    // A message that is no error shows only with full information.
    QHardwareState fine;
    fine.message = QStringLiteral("Streaming");
    kit.manager->setHardwareState(channel("video", "rtspcamera.0", 0), fine);
    QTreeWidgetItem* video = find(tree, "video 1");
    kit.spin(100);
    EXPECT_EQ(video->text(3), "");
    QHardwareManagerConfigView::setMenuRunner([](QMenu* menu, const QPoint&) {
        QAction* a = menu->actions().value(0);
        a->toggle();
        return a;
    });
    view->showContextMenu();
    EXPECT_TRUE(view->showFullInformation());
    EXPECT_EQ(video->text(3), "Streaming");
    EXPECT_TRUE(video->icon(3).isNull());

    // A new device: the list notification rebuilds the tree, and the current row is gone.
    addDevice("rtspcamera.2", "Other", "Cam", kit.schema({ { "video", 0 } }));
    ASSERT_TRUE(kit.until([&] { return find(tree, "Other Cam") != nullptr; }));
    EXPECT_EQ(tree->currentItem(), nullptr);
    EXPECT_FALSE(view->removeButton()->isEnabled());
    // The rebuilt rows carry the states as the updated ones did: the error in the status font, the
    // other cells plain.
    EXPECT_EQ(find(tree, "Generic RTSP")->text(3), "No connection");
    EXPECT_TRUE(find(tree, "Generic RTSP")->font(3).italic());
    EXPECT_EQ(find(tree, "video 1")->text(3), "Streaming") << "full information is kept";
    EXPECT_EQ(find(tree, "audio 1")->text(3), "double click to activate...");
    EXPECT_FALSE(find(tree, "Other Cam")->font(3).italic());
    EXPECT_EQ(find(tree, "Other Cam")->text(3), "");
}

TEST_F(HardwareManagerViewTest, RemoveAsksAndSendsOnlyOnYes)
{
    auto view = open();
    QTreeWidget* tree = view->tree();
    tree->setCurrentItem(find(tree, "Generic RTSP"));
    QString question;
    answerBox(QMessageBox::No, &question);
    view->removeDevice();
    EXPECT_EQ(question, "Generic RTSP 10.0.0.0|Are you sure you want to remove this device ?");
    EXPECT_TRUE(rtsp.received.isEmpty());

    answerBox(QMessageBox::Yes);
    view->removeDevice();
    ASSERT_TRUE(kit.until([&] { return !rtsp.received.isEmpty(); }));
    EXPECT_EQ(rtsp.received, QStringList({ "HardwareRemove rtspcamera.0" }));

    // A device whose type has no add view.
    tree->setCurrentItem(find(tree, "Acme X1"));
    EXPECT_FALSE(view->removeButton()->isEnabled());
    QString info;
    answerBox(QMessageBox::Ok, &info);
    view->removeDevice();
    EXPECT_EQ(info, "Remove device|Can't remove this device !");
    EXPECT_TRUE(board.received.isEmpty());
}

TEST_F(HardwareManagerViewTest, TheRemovalSaysRecordedOnlyWhileTheArchiveHoldsRecordingsOfTheCamera)
{
    // The local archive sets every camera's bit of its mask once it exists; the "recorded" word of
    // the channel item is what says its media files hold recordings under the number.
    const QString plain = "Generic RTSP 10.0.0.0|Are you sure you want to remove this device ?";
    const QString recorded = plain
        + "\n\nIt is recorded in the local archive (C1). Its recordings are kept there under their channel and "
          "name, its recording ends with it, and its channel number is not given to another device.";
    struct Case {
        const char* name;
        bool marked;
        bool deleted;
        QString question;
    };
    const Case cases[] = {
        { "recorded", true, false, recorded },
        { "never recorded", false, false, plain },
        { "recorded and deleted", true, true, plain },
    };
    for (const Case& c : cases) {
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(kit.devices.device(QStringLiteral("hux"), &raw));
        const QIfPtr<IfDeviceInfo> local = QIfPtr<IfDeviceInfo>::adopt(raw);
        local->setMaskBit(QStringLiteral("video"), 0, true, 3, -1);
        local->setMaskBit(QStringLiteral("video"), 0, true, 2, 0);
        local->removeItemProperty(QStringLiteral("video"), 0, QStringLiteral("recorded"));
        if (c.marked)
            local->addItemProperty(QStringLiteral("video"), 0, QStringLiteral("recorded"));
        if (c.deleted)
            local->removeItemProperty(QStringLiteral("video"), 0, QStringLiteral("recorded"));
        auto view = open();
        view->tree()->setCurrentItem(find(view->tree(), "Generic RTSP"));
        QString question;
        answerBox(QMessageBox::No, &question);
        view->removeDevice();
        EXPECT_EQ(question.toStdString(), c.question.toStdString()) << c.name;
    }
    EXPECT_TRUE(rtsp.received.isEmpty());
}

TEST_F(HardwareManagerViewTest, DoubleClicksAssignByColumnAndTheDialogsChoiceIsSent)
{
    // The local device publishes two cameras; the manager allows four.
    IfDeviceInfo* local = nullptr;
    ASSERT_TRUE(kit.devices.device(QStringLiteral("hux"), &local));
    local->setMaskBit(QStringLiteral("video"), 0, true, 3, -1);
    local->setMaskBit(QStringLiteral("video"), 1, true, 3, -1);
    local->release();
    auto view = open();
    QTreeWidget* tree = view->tree();
    // The camera's DVR cell: the dialog; its fourth DVR row (CAMERA 3) moves the camera to channel 2.
    QStringList rows;
    modals.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QHardwareChannelManagerDialog*>(w);
        if (!dialog)
            return false;
        QTreeWidget* list = dialog->tree();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + (list->topLevelItem(i)->isSelected() ? "*" : "");
        if (list->topLevelItem(4))
            dialog->itemDoubleClicked(list->topLevelItem(4), 0);
        else
            dialog->reject();
        return true;
    });
    view->itemDoubleClicked(find(tree, "video 1"), QHardwareManagerConfigView::DvrChannelColumn);
    EXPECT_EQ(modals.titles.value(0), "Assign DVR channel");
    // Four cameras at most: the fixed rows, then exactly four.
    EXPECT_EQ(rows, QStringList({ "(Turn off)", "(Add new camera...)*", "CAMERA 1*", "CAMERA 2", "CAMERA 3",
                        "CAMERA 4" }));
    ASSERT_TRUE(kit.until([&] { return find(tree, "video 1")->text(1) == "CAMERA 3"; }));
    EXPECT_EQ(kit.manager->hardwareChannel("video", 2).hardwareId, "rtspcamera.0");

    // A greyed row anywhere: the dialog too; "(Turn off)" of the port disconnects it.
    modals.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QHardwareChannelManagerDialog*>(w);
        if (dialog)
            dialog->itemDoubleClicked(dialog->tree()->topLevelItem(0), 0);
        return dialog != nullptr;
    });
    view->itemDoubleClicked(find(tree, "serial 1"), QHardwareManagerConfigView::DvrChannelColumn);
    ASSERT_TRUE(kit.until([&] { return kit.manager->hardwareChannel("serial", 2).hardwareId.isEmpty(); }));
    // A channel helper withdraws the channel from the local device, whose change refreshes the links.
    ASSERT_TRUE(kit.devices.device(QStringLiteral("hux"), &local));
    local->setMaskBit(QStringLiteral("serial"), 2, false, 3, -1);
    local->release();
    ASSERT_TRUE(kit.until([&] { return find(tree, "serial 1")->text(1) == "turned off"; }));
    EXPECT_TRUE(find(tree, "serial 1")->isDisabled());

    // Cancelled: nothing sent.
    modals.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QHardwareChannelManagerDialog*>(w);
        if (dialog)
            dialog->reject();
        return dialog != nullptr;
    });
    view->itemDoubleClicked(find(tree, "audio 1"), QHardwareManagerConfigView::DeviceColumn);
    EXPECT_TRUE(modals.idle());
    EXPECT_EQ(find(tree, "audio 1")->text(1), "turned off");

    // The add-new row: the proposal is the first number after the list, capped at the range.
    int proposed = 0;
    int maximum = 0;
    QHardwareChannelManagerDialog::setNumberInput(
        [&](QWidget*, const QString&, const QString&, int value, int, int max, bool* ok) {
            proposed = value;
            maximum = max;
            *ok = true;
            return 40;
        });
    modals.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QHardwareChannelManagerDialog*>(w);
        if (dialog)
            dialog->itemDoubleClicked(dialog->tree()->topLevelItem(1), 0);
        return dialog != nullptr;
    });
    view->itemDoubleClicked(find(tree, "output 1"), QHardwareManagerConfigView::DvrChannelColumn);
    ASSERT_TRUE(kit.until([&] { return kit.manager->hardwareChannel("output", 39).hardwareId == "board.1"; }));
    ASSERT_TRUE(kit.devices.device(QStringLiteral("hux"), &local));
    local->setMaskBit(QStringLiteral("output"), 39, true, 3, -1);
    local->release();
    ASSERT_TRUE(kit.until([&] { return find(tree, "output 1")->text(1) == "OUTPUT 40"; }));
    // The local device publishes no output yet: one DVR row, so the first number after it is 2.
    EXPECT_EQ(proposed, 2);
    EXPECT_EQ(maximum, QHardwareChannelManagerDialog::MaxChannelNumber);
}

TEST_F(HardwareManagerViewTest, ConfigureOpensTheTypesViewOrTheChannelPage)
{
    auto view = open();
    QTreeWidget* tree = view->tree();
    tree->setCurrentItem(find(tree, "Generic RTSP"));
    modals.then([](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog)
            dialog->reject();
        return dialog != nullptr;
    });
    view->configureDevice();
    ASSERT_EQ(RecordedView::opened().size(), 1);
    EXPECT_EQ(RecordedView::opened()[0].name, "RtspCameraConfigView.object.hardware..hux");
    EXPECT_EQ(RecordedView::opened()[0].context.value("hardwareId").toString(), "rtspcamera.0");
    EXPECT_EQ(modals.titles.value(0), "Configure rtspcamera item");

    // A connected channel whose DVR channel the local device does not publish: turned off.
    QString text;
    modals.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        text = box->text();
        box->done(QMessageBox::Ok);
        return true;
    });
    view->itemDoubleClicked(find(tree, "video 1"), QHardwareManagerConfigView::DeviceColumn);
    EXPECT_EQ(text, "This item is turned off.");
}

TEST_F(HardwareManagerViewTest, AddDeviceWalksTheWizardAndOpensTheTypesAddView)
{
    auto view = open();
    modals.then([](QWidget* w) {
        auto* wizard = qobject_cast<QAddHardwareDeviceWizard*>(w);
        if (!wizard)
            return false;
        // Only the camera category has an add view, so it starts chosen, and so does its one type.
        EXPECT_EQ(wizard->categoryGroup()->buttons().size(), 1);
        wizard->next();
        EXPECT_EQ(wizard->selectedTypeId(), "rtspcamera");
        wizard->accept();
        return true;
    });
    modals.then([](QWidget* w) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && !qobject_cast<QAddHardwareDeviceWizard*>(w))
            dialog->reject();
        return dialog != nullptr && !qobject_cast<QAddHardwareDeviceWizard*>(w);
    });
    view->addDevice();
    ASSERT_EQ(RecordedView::opened().size(), 1);
    EXPECT_EQ(RecordedView::opened()[0].name, "RtspCameraAddView.object.hardware..hux");
    EXPECT_TRUE(RecordedView::opened()[0].context.value("add").toBool());
    EXPECT_EQ(modals.titles.value(1), "Add new rtspcamera item");
}
