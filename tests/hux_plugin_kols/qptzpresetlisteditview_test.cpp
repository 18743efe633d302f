// The preset editor of a video channel: items and their action names from the channel's states,
// the preset dialog's number check, the commands it sends, icons, shortcuts and the context menu.
#include "qptzpresetlisteditview.h"

#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"
#include "dialogs/qgeticondialog.h"
#include "general/qptzmessages.h"
#include "kolsguikit.h"
#include "messageboxcloser.h"
#include "objects/qobjectfactory.h"
#include "widgets/qdevicetreewidget.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

namespace {

const QString Channel = QStringLiteral("video..live..0..cam..0");

// A camera's channel object on the network thread: keeps the states the test publishes and records
// the preset commands it is sent, answering each with the status the test sets.
class PresetCamera
{
public:
    PresetCamera(IfApp* app, IfTaskQueue* queue, IfObjectManager* registry)
        : observer(queue, app, 1, QStringLiteral("cam"))
        , m_app(app)
    {
        observer.registerHandler<IfCmdBase>(this, &PresetCamera::onCommand);
        connected = observer.connectEx(registry, Channel);
        IfVideoChannel* found = nullptr;
        if (registry->object(Channel, &found) && found) {
            channel = dynamic_cast<QVideoChannel*>(found);
            held = QIfPtr<IfVideoChannel>::adopt(found);
        }
    }
    ~PresetCamera() { observer.disconnect(); }

    void presets(const QMap<qint32, QString>& names)
    {
        IfPtzPresetListState* msg = nullptr;
        ASSERT_TRUE(m_app->ioManager()->create(&msg));
        msg->data().presets = names;
        channel->setState(msg, QStringLiteral("ptz"));
        msg->release();
    }
    void commandList(const QMap<qint32, QPair<QString, bool>>& list)
    {
        IfPtzCmdListState* msg = nullptr;
        ASSERT_TRUE(m_app->ioManager()->create(&msg));
        for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
            QPtzCmdListItem item;
            item.name = it.value().first;
            item.admin = it.value().second;
            msg->data().commands.insert(it.key(), item);
        }
        channel->setState(msg, QStringLiteral("ptz"));
        msg->release();
    }
    QStringList commands()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    std::atomic<int> status { 0 };
    QVideoChannelObserver1 observer;
    bool connected = false;
    QVideoChannel* channel = nullptr;

private:
    void onCommand(int, IfCmdBase* cmd)
    {
        auto* full = dynamic_cast<IfCmd*>(cmd);
        const QJsonValue request = full ? full->requestToJson() : QJsonValue();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands << QString::fromLatin1(cmd->name()) + QLatin1Char(' ')
                    + QString::fromUtf8(QJsonDocument(request.toObject()).toJson(QJsonDocument::Compact));
        }
        if (status)
            cmd->setError(status);
        else
            cmd->setResult(true);
    }
    IfApp* m_app;
    std::mutex m_mutex;
    QStringList m_commands;
    QIfPtr<IfVideoChannel> held;
};

QStringList itemsOf(QDeviceTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out << static_cast<QXmlTreeWidgetItem*>(*it)->object() + QLatin1Char('|') + (*it)->text(0);
    return out;
}

class PresetEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.coreApp = &kit.client.app;
        ASSERT_TRUE(kit.client.objects.registerObject(QStringLiteral("video"),
            QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&kit.client.app)).get()));
        camera.reset(new PresetCamera(&kit.client.app, kit.client.network->scheduler(), &kit.client.objects));
        ASSERT_TRUE(camera->connected);
        ASSERT_NE(camera->channel, nullptr);
        hux.pluginList.add(QStringLiteral("ShortcutsKeyboard"), &shortcuts);
    }
    void TearDown() override { camera.reset(); }
    std::unique_ptr<QPtzPresetListEditView> open(const QString& channel = Channel)
    {
        return std::make_unique<QPtzPresetListEditView>(
            &hux, QStringLiteral("PtzPresetListEditView.") + channel, nullptr, nullptr, QContextData());
    }
    // The preset dialog is answered with these texts.
    void answerPreset(const QString& number, const QString& name)
    {
        hooks.dialogs = [=](QDialog* d) {
            auto* dialog = qobject_cast<QSetPresetNameDialog*>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            titles << dialog->windowTitle();
            if (!dialog->presetEdit()->isReadOnly())
                dialog->presetEdit()->setText(number);
            shownNumbers << dialog->presetEdit()->text();
            dialog->nameEdit()->setText(name);
            return int(QDialog::Accepted);
        };
    }
    bool waitForCommands(int n)
    {
        return waitUntil([&] { return camera->commands().size() >= n; }, 5000);
    }

    ScriptedHooks hooks;
    BoxCloser failureBoxes;
    DvrGuiKit kit;
    KolsGuiHux hux;
    RecordingShortcuts shortcuts;
    std::unique_ptr<PresetCamera> camera;
    QStringList titles;
    QStringList shownNumbers;
};

} // namespace

TEST_F(PresetEditor, ListsPresetsAndCommandsInOrderUnderTheirActionNames)
{
    camera->presets({ { 12, QStringLiteral("Gate") }, { 1, QStringLiteral("Door") } });
    camera->commandList(
        { { 3, { QStringLiteral("Wiper"), true } }, { 1, { QStringLiteral("Light"), false } } });
    auto view = open();
    EXPECT_EQ(itemsOf(view->presetWidget()),
        (QStringList {
            "PtzPreset.recall.1." + Channel + "|Door", "PtzPreset.recall.12." + Channel + "|Gate" }));
    EXPECT_EQ(itemsOf(view->commandWidget()),
        (QStringList { "PtzCmd.1." + Channel + "|Light", "PtzCmd.3." + Channel + "|Wiper (administrator)" }));
    EXPECT_EQ(view->currentPreset(), -1);
    view->presetWidget()->setSelectedObject("PtzPreset.recall.12." + Channel);
    EXPECT_EQ(view->currentPreset(), 12);
    // Dragged by their action names, which the PTZ panel and the layouts execute.
    EXPECT_TRUE(view->presetWidget()->dragEnabled());
    EXPECT_TRUE(view->commandWidget()->dragEnabled());
}

// A drag started on an item carries its action name as the text of its mime data, which the PTZ
// panel and the layouts take as the command to execute.
TEST_F(PresetEditor, ADragCarriesTheItemsActionName)
{
    camera->presets({ { 12, QStringLiteral("Gate") }, { 1, QStringLiteral("Door") } });
    camera->commandList({ { 3, { QStringLiteral("Wiper"), true } } });
    auto view = open();
    view->resize(800, 600);
    view->show();
    QCoreApplication::processEvents();
    const struct
    {
        QDeviceTreeWidget* tree;
        QString object;
    } cases[] = { { view->presetWidget(), "PtzPreset.recall.12." + Channel },
        { view->presetWidget(), "PtzPreset.recall.1." + Channel }, { view->commandWidget(), "PtzCmd.3." + Channel } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object.toStdString());
        QTreeWidgetItem* item = c.tree->findItem(c.object);
        ASSERT_NE(item, nullptr);
        c.tree->scrollToItem(item);
        const QPoint at = c.tree->visualItemRect(item).center();
        const int before = c.tree->findChildren<QDrag*>().size();
        QTest::mousePress(c.tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // Moved with the button held (QTest's moves carry no buttons): the first move makes the view
        // ready to drag, the next one past the drag distance starts it.
        for (int step = 1; step <= 2; ++step) {
            const QPoint to = at + QPoint(step * (QApplication::startDragDistance() + 5), 0);
            QMouseEvent move(QEvent::MouseMove, to, c.tree->viewport()->mapToGlobal(to), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c.tree->viewport(), &move);
        }
        // The drag is over (the offscreen platform drops nothing) and waits for its deletion.
        const QList<QDrag*> drags = c.tree->findChildren<QDrag*>();
        ASSERT_EQ(drags.size(), before + 1);
        ASSERT_NE(drags.last()->mimeData(), nullptr);
        EXPECT_EQ(drags.last()->mimeData()->text(), c.object);
    }
}

TEST_F(PresetEditor, AnEmptyListFillsWhenTheFirstStateArrivesAndNamesShowAsPlainTextInTips)
{
    auto view = open();
    EXPECT_TRUE(itemsOf(view->presetWidget()).isEmpty());
    camera->presets({ { 2, QStringLiteral("<b>Yard</b>") } });
    ASSERT_TRUE(waitUntil([&] { return itemsOf(view->presetWidget()).size() == 1; }));
    QTreeWidgetItem* item = view->presetWidget()->topLevelItem(0);
    EXPECT_EQ(item->text(0), QStringLiteral("<b>Yard</b>"));
    EXPECT_FALSE(item->toolTip(0).contains(QLatin1String("<b>")));
    EXPECT_TRUE(item->toolTip(0).contains(QLatin1String("&lt;b&gt;")));
}

TEST_F(PresetEditor, ThePresetFieldMustBeANumberOfZeroOrMore)
{
    auto view = open();
    const struct
    {
        const char* text;
        bool sent;
    } cases[] = { { "abc", false }, { "", false }, { "-3", false }, { "4x", false }, { "0", true },
        { "17", true } };
    int sent = 0;
    for (const auto& c : cases) {
        hooks.boxes.clear();
        answerPreset(QLatin1String(c.text), QStringLiteral("Hall"));
        view->addPreset();
        if (c.sent) {
            ++sent;
            ASSERT_TRUE(waitForCommands(sent)) << c.text;
            EXPECT_TRUE(hooks.boxes.isEmpty()) << c.text;
            EXPECT_EQ(camera->commands().last(),
                QStringLiteral("PtzSetPresetNameCmd {\"name\":\"Hall\",\"preset\":%1}")
                    .arg(QLatin1String(c.text)))
                << c.text;
        } else {
            EXPECT_EQ(hooks.boxes, QStringList { QStringLiteral("Error|Preset must be a number!") })
                << c.text;
        }
    }
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(camera->commands().size(), sent);
    EXPECT_EQ(titles.first(), QStringLiteral("Set preset"));
}

TEST_F(PresetEditor, EditAndRemoveWorkOnTheCurrentPresetAndNeedOne)
{
    camera->presets({ { 5, QStringLiteral("Dock") } });
    auto view = open();
    answerPreset(QStringLiteral("99"), QStringLiteral("Loading bay"));
    view->editPreset();
    view->removePreset();
    EXPECT_TRUE(titles.isEmpty());
    view->presetWidget()->setSelectedObject("PtzPreset.recall.5." + Channel);
    view->editPreset();
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(titles, QStringList { QStringLiteral("Edit preset") });
    EXPECT_EQ(shownNumbers, QStringList { QStringLiteral("5") });
    view->removePreset();
    ASSERT_TRUE(waitForCommands(2));
    EXPECT_EQ(camera->commands(),
        (QStringList { "PtzSetPresetNameCmd {\"name\":\"Loading bay\",\"preset\":5}",
            "PtzDelPresetNameCmd {\"preset\":5}" }));
}

// A channel that keeps no preset names (a Kols camera answers with its connection's status): the
// failure is shown and the list stays as it was.
TEST_F(PresetEditor, AFailedCommandIsShownAndTheListStays)
{
    camera->presets({ { 5, QStringLiteral("Dock") } });
    camera->status = 9;
    auto view = open();
    answerPreset(QStringLiteral("6"), QStringLiteral("Gate"));
    view->addPreset();
    ASSERT_TRUE(waitUntil([&] { return !failureBoxes.boxes.isEmpty(); }));
    EXPECT_TRUE(failureBoxes.boxes.first().startsWith(QLatin1String("PtzSetPresetNameCmd: ")))
        << failureBoxes.boxes.first().toStdString();
    EXPECT_EQ(itemsOf(view->presetWidget()), QStringList { "PtzPreset.recall.5." + Channel + "|Dock" });
}

TEST_F(PresetEditor, TheContextMenuOffersEditOnlyForPresetsAndStoresIconsUnderTheirKeys)
{
    camera->presets({ { 5, QStringLiteral("Dock") } });
    camera->commandList({ { 3, { QStringLiteral("Wiper"), false } } });
    auto view = open();
    const QString preset = "PtzPreset.recall.5." + Channel;
    const QString command = "PtzCmd.3." + Channel;
    view->contextMenuForItem(preset);
    EXPECT_EQ(hooks.menuOffered, (QStringList { "Edit name...", "Change icon...", "Assign shortcut ..." }));
    view->contextMenuForItem(command);
    EXPECT_EQ(hooks.menuOffered, (QStringList { "Change icon...", "Assign shortcut ..." }));

    // The icon chooser picks its first name, then "Restore default".
    int runs = 0;
    hooks.dialogs = [&](QDialog* d) {
        auto* dialog = qobject_cast<QGetIconDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        ++runs;
        if (runs == 1) {
            dialog->showAllIcons()->setChecked(true);
            dialog->comboBox()->setCurrentIndex(0);
            dialog->okButton()->click();
        } else {
            dialog->restoreDefaultButton()->click();
        }
        return dialog->result();
    };
    hux.recordingIcons.pixmap(QStringLiteral("camera")); // one name the chooser can offer
    hooks.menuChoice = QStringLiteral("Change icon...");
    view->contextMenuForItem(preset);
    view->contextMenuForItem(command);
    ASSERT_EQ(hux.recordingIcons.stored.size(), 2);
    EXPECT_TRUE(hux.recordingIcons.stored.at(0).startsWith("preset_recall.5." + Channel + "="));
    EXPECT_GT(hux.recordingIcons.stored.at(0).size(), ("preset_recall.5." + Channel + "=").size());
    EXPECT_EQ(hux.recordingIcons.stored.at(1), "ptz_cmd.3." + Channel + "=");
    // The lists were rebuilt and still hold their items.
    EXPECT_EQ(itemsOf(view->presetWidget()).size(), 1);

    hooks.menuChoice = QStringLiteral("Assign shortcut ...");
    view->contextMenuForItem(command);
    EXPECT_EQ(shortcuts.assigned, QStringList { command });
    EXPECT_EQ(shortcuts.parents, QList<QWidget*> { view.get() });
    hux.pluginList.remove(QStringLiteral("ShortcutsKeyboard"));
    view->assignShortcut(preset);
    EXPECT_EQ(shortcuts.assigned.size(), 1);
}

// A provider's negative preset number is listed but is no preset to edit or remove.
TEST_F(PresetEditor, ANegativePresetNumberIsListedButNotActedOn)
{
    camera->presets({ { -4, QStringLiteral("Odd") } });
    auto view = open();
    ASSERT_EQ(itemsOf(view->presetWidget()), QStringList { "PtzPreset.recall.-4." + Channel + "|Odd" });
    view->presetWidget()->setSelectedObject("PtzPreset.recall.-4." + Channel);
    EXPECT_EQ(view->currentPreset(), -1);
    answerPreset(QStringLiteral("1"), QStringLiteral("x"));
    view->editPreset();
    view->removePreset();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(titles.isEmpty());
    EXPECT_TRUE(camera->commands().isEmpty());
}

TEST_F(PresetEditor, IconKeysReplaceTheActionFamily)
{
    const struct
    {
        const char* object;
        const char* key;
    } cases[] = { { "PtzPreset.recall.5.video..live..0..cam..0", "preset_recall.5.video..live..0..cam..0" },
        { "PtzCmd.12.video..live..0..cam..0", "ptz_cmd.12.video..live..0..cam..0" } };
    for (const auto& c : cases)
        EXPECT_EQ(QPtzPresetListEditView::iconKey(QLatin1String(c.object)), QLatin1String(c.key));
}

TEST_F(PresetEditor, WithoutTheChannelBothListsStayEmptyAndNothingIsSent)
{
    camera->presets({ { 5, QStringLiteral("Dock") } });
    auto view = open(QStringLiteral("absent..cam..7"));
    EXPECT_TRUE(itemsOf(view->presetWidget()).isEmpty());
    answerPreset(QStringLiteral("x"), QStringLiteral("Gate"));
    view->addPreset();
    EXPECT_EQ(hooks.boxes, QStringList { QStringLiteral("Error|Preset must be a number!") });
    answerPreset(QStringLiteral("3"), QStringLiteral("Gate"));
    view->addPreset();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(camera->commands().isEmpty());
}
