// The recorders' list of a connection manager: rows, ids, the poll and its period, and what the view
// does with a refusing or misbehaving manager.
#include "qkolsconfigurationview.h"
#include "qserverinfoview.h"
#include "qsetserverdialog.h"

#include "kolsguikit.h"
#include "messageboxcloser.h"
#include "noplugins.h"

#include <gtest/gtest.h>

#include <functional>

#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtGui/QFont>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolTip>

namespace {

constexpr const char* ManagerName = "object.KolsConnectionManager..hux";

// A connection manager as the real one answers an administrator (ids in order, the next free id for
// an empty one), or refusing every command with one status; state queries may be held.
class ScriptedManager
{
public:
    ScriptedManager(IfApp* app, IfTaskQueue* queue)
        : m_app(app)
        , observer(queue)
    {
        observer.registerHandler<IfKolsGetServerList>(this, &ScriptedManager::onList);
        observer.registerHandler<IfKolsSetServer>(this, &ScriptedManager::onSet);
        observer.registerHandler<IfKolsDelServer>(this, &ScriptedManager::onDel);
        observer.registerHandler<IfKolsGetServerStates2>(this, &ScriptedManager::onStates);
    }
    ~ScriptedManager() { observer.disconnect(); }
    bool bind() { return observer.connectEx(m_app->objects(), QLatin1String(ManagerName)); }

    void addServer(const QString& id, const QString& address)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QKolsServerAddress a;
        a.address = address;
        a.login = QStringLiteral("admin");
        servers.insert(id, a);
    }
    // Every command ends with this status (4: permission denied).
    std::atomic<int> refuse { 0 };
    std::atomic<bool> holdStates { false };
    QMap<QString, QKolsServerAddress> servers;
    QList<QKolsSetServerRequest> sets;
    QStringList deletes;
    std::atomic<int> stateQueries { 0 };

    int setCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return sets.size();
    }
    // The state answer: ids and texts, in the given order and lengths. The manager's thread reads
    // them while it answers a poll.
    void setStates(const QStringList& ids, const QStringList& texts)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stateIds = ids;
        m_stateTexts = texts;
    }
    // The state queries kept while holdStates is on, oldest first.
    std::vector<IfKolsGetServerStates2*> held()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_held;
    }

private:
    bool refused(IfCmdBase* cmd)
    {
        if (refuse == 0)
            return false;
        cmd->setError(refuse);
        return true;
    }
    void onList(int, IfKolsGetServerList* cmd)
    {
        if (refused(cmd))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        cmd->res().serverIds = servers.keys();
        cmd->res().serverList.servers = servers.values();
        cmd->setResult(true);
    }
    void onSet(int, IfKolsSetServer* cmd)
    {
        if (refused(cmd))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        sets << cmd->req();
        QString id = cmd->req().id;
        if (id.isEmpty()) {
            const int last = servers.isEmpty() ? 0 : servers.lastKey().section(QLatin1Char('.'), 1).toInt();
            id = QKolsConfigurationView::serverId(last + 1);
        }
        servers.insert(id, cmd->req().server);
        cmd->res().serverId = id;
        cmd->setResult(true);
    }
    void onDel(int, IfKolsDelServer* cmd)
    {
        if (refused(cmd))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        deletes << cmd->req().serverId;
        cmd->setResult(servers.remove(cmd->req().serverId) > 0);
    }
    void onStates(int, IfKolsGetServerStates2* cmd)
    {
        ++stateQueries;
        if (refused(cmd))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (holdStates) {
            cmd->addRef();
            m_held.push_back(cmd);
            return;
        }
        cmd->res().ids = m_stateIds;
        cmd->res().serverStates = m_stateTexts;
        cmd->setResult(true);
    }

    IfApp* m_app;
    std::mutex m_mutex;
    QStringList m_stateIds;
    QStringList m_stateTexts;
    std::vector<IfKolsGetServerStates2*> m_held;

public:
    QObjectProxyObserver observer;
};

class KolsManagerView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hux.coreApp = &kit.client.app;
        ASSERT_TRUE(manager.bind());
        ASSERT_TRUE(waitUntil([&] { return proxyConnected(); }));
    }
    void TearDown() override
    {
        for (IfKolsGetServerStates2* cmd : manager.held())
            cmd->release();
    }
    bool proxyConnected()
    {
        IfObjectProxy* proxy = nullptr;
        if (!kit.client.objects.object(QLatin1String(ManagerName), &proxy) || !proxy)
            return false;
        const bool connected = proxy->isConnected();
        proxy->release();
        return connected;
    }
    std::unique_ptr<QKolsConfigurationView> open()
    {
        return std::make_unique<QKolsConfigurationView>(&hux,
            QStringLiteral("KolsManagerConfig.") + QLatin1String(ManagerName), nullptr, nullptr,
            QContextData());
    }
    // The add or edit dialog is answered with these values.
    void answerDialog(int id, const QString& address, const QString& password = QString())
    {
        hooks.dialogs = [=](QDialog* d) {
            auto* dialog = qobject_cast<QSetServerDialog*>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            dialogTitles << dialog->windowTitle();
            dialogIdReadOnly << dialog->idSpinBox()->isReadOnly();
            dialogPlaceholders << dialog->passwordEdit()->placeholderText();
            if (!dialog->idSpinBox()->isReadOnly())
                dialog->idSpinBox()->setValue(id);
            dialogIds << dialog->idSpinBox()->value();
            dialog->addressEdit()->setText(address);
            if (!password.isEmpty())
                dialog->passwordEdit()->setText(password);
            // Its OK button, which may refuse and leave it open.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            dialogOpen << (dialog->result() != QDialog::Accepted);
            return dialog->result();
        };
    }
    // Fires the poll; the request it sends is answered before this returns (held requests only
    // reach the manager). The next tick applies the answer only if it is back by then, and sends
    // nothing while it is not, so a slow answer would otherwise cost one.
    void tick(QKolsConfigurationView& view)
    {
        const int before = manager.stateQueries;
        hooks.timers.fire(view.pollInterval());
        if (view.hasPendingStates() && manager.holdStates)
            waitUntil([&] { return manager.stateQueries > before; }, 5000);
        else if (view.hasPendingStates())
            waitUntil([&] { return view.pendingStatesAnswered(); }, 5000);
        QCoreApplication::processEvents();
    }
    static QStringList numbers(const QKolsConfigurationView& view)
    {
        QStringList out;
        for (QServerInfoView* row : view.rows())
            out << QString::number(row->number()) + QLatin1Char(':') + row->id();
        return out;
    }

    ScriptedHooks hooks;
    BoxCloser failureBoxes; // executeCmd's own boxes
    DvrGuiKit kit;
    KolsGuiHux hux;
    ScriptedManager manager { &kit.client.app, kit.client.network->scheduler() };
    QStringList dialogTitles;
    QList<bool> dialogIdReadOnly;
    QStringList dialogPlaceholders;
    QList<int> dialogIds;
    QList<bool> dialogOpen; // after each OK: refused, still open
};

} // namespace

TEST(KolsManagerViewIds, AreZeroPaddedToThreeDigitsAndKeepLongerNumbers)
{
    const struct
    {
        int number;
        const char* id;
    } cases[] = { { 1, "kols.001" }, { 7, "kols.007" }, { 42, "kols.042" }, { 999, "kols.999" },
        { 1000, "kols.1000" } };
    for (const auto& c : cases)
        EXPECT_EQ(QKolsConfigurationView::serverId(c.number), QLatin1String(c.id));
}

TEST(KolsManagerViewIds, PollPeriodIsASecondSharedByTheRows)
{
    const struct
    {
        int rows;
        int ms;
    } cases[] = { { 1, 1000 }, { 3, 333 }, { 4, 250 }, { 1000, 1 }, { 1001, 0 }, { 5000, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(QKolsConfigurationView::pollPeriod(c.rows), c.ms) << c.rows;
}

TEST_F(KolsManagerView, AnEmptyListHasNoRowsAndNoPollUntilTheFirstServerIsAdded)
{
    auto view = open();
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_EQ(view->pollInterval(), -1);
    EXPECT_TRUE(hooks.timers.entries.empty());

    answerDialog(0, QStringLiteral("10.0.0.5"), QStringLiteral("pw"));
    view->addServer();
    ASSERT_EQ(view->rows().size(), 1);
    EXPECT_EQ(view->rows().at(0)->id(), QStringLiteral("kols.001"));
    EXPECT_EQ(view->pollInterval(), 1000);
    EXPECT_EQ(view->rows().at(0)->passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialogTitles, QStringList { QStringLiteral("Add server") });
}

// The test configuration's roads shorten the poll ("debug.Hux.viewPollPercent"); the operator's
// configuration keeps the period of its rows.
TEST_F(KolsManagerView, TheTestConfigurationShortensThePoll)
{
    for (int i = 1; i <= 3; ++i)
        manager.addServer(QKolsConfigurationView::serverId(i), QStringLiteral("10.0.0.%1").arg(i));
    hux.options.values.insert(QStringLiteral("debug.Hux.viewPollPercent"), 10);
    EXPECT_EQ(open()->pollInterval(), 333);
    hux.options.values.insert(QStringLiteral("debug.Hux.testConfig"), true);
    auto view = open();
    ASSERT_EQ(view->rows().size(), 3);
    EXPECT_EQ(view->pollInterval(), 33);
    const int before = manager.stateQueries;
    tick(*view);
    EXPECT_GT(manager.stateQueries, before) << "the shortened timer polls";
}

// With the server-list controller loaded (as in hux) the manager loads none of its own servers at the
// start: the view offers no Add that a restart would undo and says where the servers are kept.
TEST_F(KolsManagerView, WithTheServerListControllerTheViewPointsToTheServerListInsteadOfAdding)
{
    struct Controller : NoPlugins
    {
        QStringList names() const override { return { QStringLiteral("DvrManager"), QStringLiteral("DvrController") }; }
    } plugins;
    kit.client.app.setPlugins(&plugins);
    auto view = open();
    EXPECT_TRUE(view->serverListOwnsServers());
    EXPECT_FALSE(view->addButton()->isEnabled());
    ASSERT_NE(view->serverListNote(), nullptr);
    EXPECT_EQ(view->serverListNote()->text(),
        QStringLiteral("This workstation's recording servers are kept in the server list: \"Network settings\", "
                       "\"DVR list\", \"Add DVR\". A server added here would be gone after a restart."));
    answerDialog(0, QStringLiteral("10.0.0.5"));
    view->addServer();
    EXPECT_TRUE(dialogTitles.isEmpty());
    EXPECT_EQ(manager.setCount(), 0);
    kit.client.app.setPlugins(nullptr);

    // Without it the manager keeps its own list, and the view adds to it.
    auto own = open();
    EXPECT_FALSE(own->serverListOwnsServers());
    EXPECT_TRUE(own->addButton()->isEnabled());
    EXPECT_EQ(own->serverListNote(), nullptr);
}

// "Next available" sends an empty id and the row takes the manager's; an explicit id already listed
// is refused before anything is sent.
TEST_F(KolsManagerView, NextAvailableTakesTheManagersIdAndADuplicateIsRefusedBeforeSending)
{
    for (int i = 1; i <= 3; ++i)
        manager.addServer(QKolsConfigurationView::serverId(i), QStringLiteral("10.0.0.%1").arg(i));
    auto view = open();
    ASSERT_EQ(view->rows().size(), 3);
    EXPECT_EQ(view->pollInterval(), 333);

    answerDialog(0, QStringLiteral("10.0.0.4"));
    view->addServer();
    ASSERT_EQ(manager.setCount(), 1);
    EXPECT_TRUE(manager.sets.at(0).id.isEmpty());
    ASSERT_EQ(view->rows().size(), 4);
    EXPECT_EQ(view->rows().at(3)->id(), QStringLiteral("kols.004"));
    EXPECT_EQ(view->rows().at(3)->number(), 4);
    EXPECT_EQ(view->pollInterval(), 250);

    answerDialog(4, QStringLiteral("10.0.0.9"));
    view->addServer();
    EXPECT_EQ(manager.setCount(), 1);
    EXPECT_EQ(hooks.boxes,
        QStringList { QStringLiteral("Warning!|Server list already contains server with this ID!") });
    EXPECT_EQ(view->rows().size(), 4);
}

// A server without an address (blanks only, too) is refused before anything is sent, on adding and
// on editing: its row would only ever say "Ready".
TEST_F(KolsManagerView, AnEmptyAddressIsRefusedBeforeSending)
{
    manager.addServer(QKolsConfigurationView::serverId(1), QStringLiteral("10.0.0.1"));
    auto view = open();
    const QString refusal
        = QStringLiteral("Warning!|The server address is empty: enter the server's host name or IP address.");
    for (const QString& address : { QString(), QStringLiteral("  ") }) {
        answerDialog(0, address);
        view->addServer();
        view->editServer(QKolsConfigurationView::serverId(1));
    }
    EXPECT_EQ(manager.setCount(), 0);
    EXPECT_EQ(hooks.boxes, QStringList({ refusal, refusal, refusal, refusal }));
    ASSERT_EQ(view->rows().size(), 1);
    EXPECT_EQ(view->rows().at(0)->address(), QStringLiteral("10.0.0.1"));
}

// A refused value leaves the dialog open with everything typed, so that the operator mends it there;
// "host:port" is split into the address and the port fields before anything is sent.
TEST_F(KolsManagerView, TheAddDialogStaysOpenOnARefusedValueAndSplitsHostAndPort)
{
    auto view = open();
    int round = 0;
    hooks.dialogs = [&](QDialog* d) {
        auto* dialog = qobject_cast<QSetServerDialog*>(d);
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        dialog->loginEdit()->setText(QStringLiteral("operator"));
        dialog->passwordEdit()->setText(QStringLiteral("secret"));
        dialog->portSpinBox()->setValue(9100);
        ok->click();
        EXPECT_NE(dialog->result(), int(QDialog::Accepted)) << "an empty address";
        dialog->addressEdit()->setText(QStringLiteral("127.0.0.1:99999"));
        ok->click();
        EXPECT_NE(dialog->result(), int(QDialog::Accepted)) << "a port out of range";
        // What was typed is all still there.
        EXPECT_EQ(dialog->addressEdit()->text(), QStringLiteral("127.0.0.1:99999"));
        EXPECT_EQ(dialog->loginEdit()->text(), QStringLiteral("operator"));
        EXPECT_EQ(dialog->passwordEdit()->text(), QStringLiteral("secret"));
        EXPECT_EQ(dialog->portSpinBox()->value(), 9100);
        dialog->addressEdit()->setText(round++ == 0 ? QStringLiteral("127.0.0.1:44010") : QStringLiteral("[::1]:44011"));
        ok->click();
        EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
        return dialog->result();
    };
    view->addServer();
    view->addServer();
    ASSERT_EQ(manager.setCount(), 2);
    EXPECT_EQ(manager.sets.at(0).server.address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(manager.sets.at(0).server.port, 44010);
    EXPECT_EQ(manager.sets.at(0).server.login, QStringLiteral("operator"));
    EXPECT_EQ(manager.sets.at(1).server.address, QStringLiteral("::1"));
    EXPECT_EQ(manager.sets.at(1).server.port, 44011);
    const QString empty
        = QStringLiteral("Warning!|The server address is empty: enter the server's host name or IP address.");
    const QString badPort = QStringLiteral("Warning!|The server address \"127.0.0.1:99999\" has a port that is not a "
                                           "number from 1 to 65535: enter the host name or IP address, and the port "
                                           "in its own field.");
    EXPECT_EQ(hooks.boxes, QStringList({ empty, badPort, empty, badPort }));
    ASSERT_EQ(view->rows().size(), 2);
    EXPECT_EQ(view->rows().at(0)->address(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(view->rows().at(0)->port(), 44010);
}

TEST(KolsSetServerDialog, RefusesWhatTheManagerCannotConnectTo)
{
    const QStringList taken { QStringLiteral("kols.001") };
    struct Case
    {
        const char* address;
        const char* id;
        bool refused;
    };
    const Case cases[] = {
        { "10.0.0.5", "", false },
        { "recorder.local", "kols.002", false },
        { "fe80::1", "", false }, // an IPv6 address, no port
        { "10.0.0.5:9000", "", false },
        { "", "", true },
        { "   ", "", true },
        { "10.0.0.5:", "", true },
        { "10.0.0.5:0", "", true },
        { "10.0.0.5:65536", "", true },
        { "host:port", "", true },
        { "10.0.0.5", "kols.001", true },
        // A URL is not a host name; several colons are an IPv6 address or nothing.
        { "http://127.0.0.1:44010", "", true },
        { "https://recorder.local", "", true },
        { "rtsp://recorder", "", true },
        { "::1", "", false },
        { "fe80::1%eth0", "", false },
        { "::ffff:10.0.0.5", "", false },
        { "[::1]:44011", "", false },
        { "[::1]", "", true },
        { "1:2:3", "", true },
        { "a::b::c", "", true },
        { "recorder.local:9000:1", "", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(!QSetServerDialog::refusal(QLatin1String(c.address), QLatin1String(c.id), taken).isEmpty(),
            c.refused)
            << '"' << c.address << "\" " << c.id;
    EXPECT_EQ(QSetServerDialog::refusal(QStringLiteral("http://127.0.0.1:44010"), QString(), taken),
        QStringLiteral("The server address \"http://127.0.0.1:44010\" begins with a scheme (\"http://\"): enter "
                       "only the server's host name or IP address, and the port in its own field."));
    EXPECT_EQ(QSetServerDialog::refusal(QStringLiteral("1:2:3"), QString(), taken),
        QStringLiteral("The server address \"1:2:3\" has several colons but is not an IPv6 address: enter the "
                       "host name or IP address, and the port in its own field."));
}

// The port field holds 1 to 65534 (the recorder's event socket is on the next port); a stored port
// outside (a server the manager took with 0 or 70000) shows as it is, and OK refuses it with the
// reason, the dialog open with the port selected.
TEST(KolsSetServerDialog, APortOutsideOneTo65535IsRefusedWithTheReason)
{
    ScriptedHooks hooks;
    QSetServerDialog fresh;
    EXPECT_EQ(fresh.portSpinBox()->minimum(), 1);
    EXPECT_EQ(fresh.portSpinBox()->maximum(), 65534);
    const struct
    {
        int stored;
        const char* box; // empty: taken
    } cases[] = {
        { 0, "Warning!|The port 0 is not a number from 1 to 65534: enter the port the server listens on." },
        { 70000,
            "Warning!|The port 70000 is not a number from 1 to 65534: enter the port the server listens "
            "on." },
        { 99999,
            "Warning!|The port 99999 is not a number from 1 to 65534: enter the port the server listens "
            "on." },
        { 65535,
            "Warning!|The port 65535 is not a number from 1 to 65534: enter the port the server listens "
            "on." },
        { 1, "" },
        { 65534, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        hooks.boxes.clear();
        QSetServerDialog dialog;
        dialog.setEditMode(
            QStringLiteral("kols.001"), QStringLiteral("10.0.0.5"), c.stored, QStringLiteral("op"));
        EXPECT_EQ(dialog.portSpinBox()->value(), c.stored) << "shown as stored";
        dialog.accept();
        if (*c.box) {
            EXPECT_EQ(hooks.boxes, QStringList { QString::fromUtf8(c.box) });
            EXPECT_NE(dialog.result(), int(QDialog::Accepted));
            dialog.portSpinBox()->setValue(9000);
            hooks.boxes.clear();
            dialog.accept();
        }
        EXPECT_TRUE(hooks.boxes.isEmpty()) << hooks.boxes.join('\n').toStdString();
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        EXPECT_EQ(dialog.port(), *c.box ? 9000 : c.stored);
    }
}

TEST_F(KolsManagerView, RemovingTheSecondOfFourRenumbersTheRestAndKeepsTheIdsInStep)
{
    for (int i = 1; i <= 4; ++i)
        manager.addServer(QKolsConfigurationView::serverId(i), QStringLiteral("10.0.0.%1").arg(i));
    auto view = open();
    ASSERT_EQ(view->rows().size(), 4);
    view->removeServer(QStringLiteral("kols.002"));
    EXPECT_EQ(hooks.boxes,
        QStringList { QStringLiteral("Remove server|Are you sure you want to remove this server?") });
    EXPECT_EQ(manager.deletes, QStringList { QStringLiteral("kols.002") });
    EXPECT_EQ(numbers(*view), (QStringList { "1:kols.001", "2:kols.003", "3:kols.004" }));
    EXPECT_EQ(view->ids(), (QStringList { "kols.001", "kols.003", "kols.004" }));
    EXPECT_EQ(view->pollInterval(), 333);

    // "No" sends nothing.
    hooks.boxAnswers << QMessageBox::No;
    view->removeServer(QStringLiteral("kols.003"));
    EXPECT_EQ(manager.deletes.size(), 1);
    EXPECT_EQ(view->rows().size(), 3);
}

// Editing shows the number read-only and an empty password with its placeholder; an untouched
// password goes as empty (the manager keeps the stored one), the id unchanged.
TEST_F(KolsManagerView, EditSendsTheRowsOwnIdAndAnEmptyPasswordUnlessOneIsTyped)
{
    manager.addServer(QStringLiteral("kols.007"), QStringLiteral("10.0.0.7"));
    auto view = open();
    ASSERT_EQ(view->rows().size(), 1);
    answerDialog(0, QStringLiteral("10.0.0.70"));
    view->editServer(QStringLiteral("kols.007"));
    ASSERT_EQ(manager.setCount(), 1);
    EXPECT_EQ(manager.sets.at(0).id, QStringLiteral("kols.007"));
    EXPECT_EQ(manager.sets.at(0).server.address, QStringLiteral("10.0.0.70"));
    EXPECT_TRUE(manager.sets.at(0).server.password.isEmpty());
    EXPECT_EQ(dialogTitles, QStringList { QStringLiteral("Edit server") });
    EXPECT_EQ(dialogIdReadOnly, QList<bool> { true });
    EXPECT_EQ(dialogIds, QList<int> { 7 });
    EXPECT_EQ(dialogPlaceholders, QStringList { QStringLiteral("Don't change ...") });
    EXPECT_EQ(view->rows().at(0)->address(), QStringLiteral("10.0.0.70"));

    answerDialog(0, QStringLiteral("10.0.0.71"), QStringLiteral("new"));
    view->editServer(QStringLiteral("kols.007"));
    ASSERT_EQ(manager.setCount(), 2);
    EXPECT_EQ(manager.sets.at(1).server.password, QStringLiteral("new"));
    EXPECT_EQ(view->ids(), QStringList { QStringLiteral("kols.007") });
}

// States are matched by id: a row added with a lower id than the others keeps its own, answers with
// more or fewer texts than rows change only the rows they name, and a failed poll changes nothing.
TEST_F(KolsManagerView, StatesAreMatchedToRowsByIdWhateverTheAnswersLength)
{
    manager.addServer(QStringLiteral("kols.002"), QStringLiteral("b"));
    manager.addServer(QStringLiteral("kols.003"), QStringLiteral("c"));
    auto view = open();
    answerDialog(1, QStringLiteral("a"));
    view->addServer();
    ASSERT_EQ(view->ids(), (QStringList { "kols.002", "kols.003", "kols.001" }));
    const auto states = [&] {
        QStringList out;
        for (QServerInfoView* row : view->rows())
            out << row->state();
        return out;
    };
    const struct
    {
        QStringList ids;
        QStringList texts;
        QStringList shown;
    } cases[] = {
        { { "kols.001", "kols.002", "kols.003" }, { "Connected", "Closed", "Connecting..." },
            { "Closed", "Connecting...", "Connected" } },
        // Fewer texts than ids: the id without a text keeps its state.
        { { "kols.001", "kols.002", "kols.003" }, { "Ready" }, { "Closed", "Connecting...", "Ready" } },
        // More texts than ids, and an id the view does not list.
        { { "kols.003", "kols.999" }, { "Logging in...", "Connected", "Surplus" },
            { "Closed", "Logging in...", "Ready" } },
    };
    for (const auto& c : cases) {
        manager.setStates(c.ids, c.texts);
        tick(*view); // sends
        tick(*view); // applies, sends the next
        EXPECT_EQ(states(), c.shown) << c.texts.join(QLatin1Char(',')).toStdString();
    }
    manager.refuse = 9;
    tick(*view);
    tick(*view);
    EXPECT_EQ(states(), (QStringList { "Closed", "Logging in...", "Ready" }));
}

TEST_F(KolsManagerView, AtMostOneStateRequestIsOutAndClosingTheViewCancelsIt)
{
    manager.addServer(QStringLiteral("kols.001"), QStringLiteral("a"));
    manager.holdStates = true;
    auto view = open();
    tick(*view);
    ASSERT_TRUE(waitUntil([&] { return manager.stateQueries == 1; }));
    for (int i = 0; i < 3; ++i) {
        hooks.timers.fire(view->pollInterval());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(manager.stateQueries, 1);
    ASSERT_TRUE(view->hasPendingStates());
    ASSERT_TRUE(waitUntil([&] { return manager.held().size() == 1; }));
    IfKolsGetServerStates2* outstanding = manager.held().front();
    EXPECT_FALSE(outstanding->isFinished());
    view.reset();
    EXPECT_TRUE(outstanding->isFinished());
    EXPECT_EQ(outstanding->state(), int(IfCmdBase::Cancelled));
}

// A manager that refuses (4, as for a user who is not an administrator): no rows, nothing polled,
// and add, edit and remove keep the view as it was.
TEST_F(KolsManagerView, ARefusingManagerLeavesTheListEmptyOnEveryCommand)
{
    manager.addServer(QStringLiteral("kols.001"), QStringLiteral("a"));
    manager.refuse = 4;
    auto view = open();
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_EQ(view->pollInterval(), -1);
    answerDialog(0, QStringLiteral("b"));
    view->addServer();
    view->editServer(QStringLiteral("kols.001"));
    view->removeServer(QStringLiteral("kols.001"));
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_TRUE(view->ids().isEmpty());
    EXPECT_EQ(view->pollInterval(), -1);
    EXPECT_EQ(manager.stateQueries, 0);
    EXPECT_TRUE(manager.sets.isEmpty());
    // The list's read and the add were reported; edit and remove found no row to act on but still asked.
    EXPECT_GE(failureBoxes.boxes.size(), 2);
    for (const QString& box : failureBoxes.boxes)
        EXPECT_TRUE(box.startsWith(QLatin1String("Kols"))) << box.toStdString();
}

TEST_F(KolsManagerView, WithoutTheManagerObjectOnlyTheHeaderShowsAndNothingIsSent)
{
    auto view = std::make_unique<QKolsConfigurationView>(
        &hux, QStringLiteral("KolsManagerConfig"), nullptr, nullptr, QContextData());
    answerDialog(0, QStringLiteral("b"));
    view->addServer();
    EXPECT_TRUE(dialogTitles.isEmpty());
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_EQ(manager.setCount(), 0);
}

// Rows out of view keep a new state until they scroll into view, when they look as if they had shown
// it at once; texts no row has measured yet, and a new width, are shown everywhere at once.
TEST_F(KolsManagerView, RowsOutOfViewShowTheirStateWhenTheyComeIntoViewAsIfShownAtOnce)
{
    QStringList ids;
    for (int n = 1; n <= 40; ++n) {
        ids << QKolsConfigurationView::serverId(n);
        manager.addServer(ids.last(), QStringLiteral("10.0.0.%1").arg(n));
    }
    auto view = open();
    view->resize(914, 300);
    view->show();
    QCoreApplication::processEvents();
    const auto answer = [&](const QString& text) {
        QStringList texts;
        for (int n = 0; n < ids.size(); ++n)
            texts << text;
        manager.setStates(ids, texts);
        tick(*view);
        tick(*view);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    const auto places = [](QServerInfoView* row) {
        QList<QRect> out { QRect(QPoint(), row->size()) };
        for (QWidget* w : row->findChildren<QWidget*>())
            out << QRect(w->mapTo(row, QPoint()), w->size());
        return out;
    };
    QServerInfoView* first = view->rows().first();
    QServerInfoView* last = view->rows().last();
    ASSERT_TRUE(first->inView());
    ASSERT_FALSE(last->inView());

    // Both texts are measured by every row first: each is shown at once.
    answer(QStringLiteral("Connected"));
    answer(QStringLiteral("Connecting..."));
    EXPECT_EQ(last->stateLabel()->text(), QStringLiteral("Connecting..."));
    answer(QStringLiteral("Connected"));
    EXPECT_EQ(first->stateLabel()->text(), QStringLiteral("Connected"));
    EXPECT_EQ(last->state(), QStringLiteral("Connected"));
    EXPECT_TRUE(last->hasPendingState());
    EXPECT_EQ(last->stateLabel()->text(), QStringLiteral("Connecting..."));

    // Scrolled to the end: the last row shows its state, laid out as the first row with the same text.
    auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(last->inView());
    EXPECT_FALSE(last->hasPendingState());
    EXPECT_EQ(last->stateLabel()->text(), QStringLiteral("Connected"));
    EXPECT_EQ(places(last), places(first));
    EXPECT_EQ(last->height(), first->height());

    // A text no row has measured is shown everywhere at once.
    answer(QStringLiteral("Disconnected"));
    EXPECT_EQ(first->stateLabel()->text(), QStringLiteral("Disconnected"));
    EXPECT_FALSE(first->hasPendingState());

    // A new width shows every kept state.
    answer(QStringLiteral("Connected"));
    ASSERT_TRUE(first->hasPendingState());
    view->resize(1200, 300);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    for (QServerInfoView* row : view->rows()) {
        EXPECT_FALSE(row->hasPendingState()) << row->number();
        EXPECT_EQ(row->stateLabel()->text(), QStringLiteral("Connected")) << row->number();
    }
    EXPECT_EQ(places(first), places(last));
}

// The rows lay their states out in one column as wide as the widest text shown: a row going from
// one text to another moves none of its fields, the rows' fields line up whatever their texts, and
// once the wide text is gone for good the list looks as one that never showed it.
TEST_F(KolsManagerView, AStateChangeMovesNoFieldAndTheRowsLineUp)
{
    QStringList ids;
    for (int n = 1; n <= 3; ++n) {
        ids << QKolsConfigurationView::serverId(n);
        manager.addServer(ids.last(), QStringLiteral("10.0.0.%1").arg(n));
    }
    // Which of the two texts a plain label wants wider.
    QServerInfoView probe;
    probe.setState(QStringLiteral("Connected"));
    const int connected = probe.stateLabel()->ownWidth();
    probe.setState(QStringLiteral("Connecting..."));
    const int connecting = probe.stateLabel()->ownWidth();
    ASSERT_NE(connected, connecting);
    const QString wide = connected > connecting ? QStringLiteral("Connected") : QStringLiteral("Connecting...");
    const QString narrow = connected > connecting ? QStringLiteral("Connecting...") : QStringLiteral("Connected");

    const auto answer = [&](QKolsConfigurationView& view, const QStringList& texts) {
        manager.setStates(ids, texts);
        tick(view);
        tick(view);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    const auto fields = [](QServerInfoView* row) {
        QList<QRect> out { QRect(QPoint(), row->size()) };
        for (QWidget* w : row->findChildren<QWidget*>())
            out << QRect(w->mapTo(row, QPoint()), w->size());
        return out;
    };
    // At the narrowest the fields get less than they ask for, and the state's width shares out the rest.
    auto view = open();
    view->resize(620, 550);
    view->show();
    QCoreApplication::processEvents();
    answer(*view, { wide, narrow, narrow });
    const QList<QRect> placed = fields(view->rows().at(1));
    EXPECT_EQ(fields(view->rows().at(0)), placed);
    const QStringList steps[] = { { narrow, wide, narrow }, { wide, wide, narrow }, { narrow, narrow, wide } };
    for (const QStringList& texts : steps) {
        SCOPED_TRACE(texts.join('|').toStdString());
        answer(*view, texts);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(view->rows().at(r)->stateLabel()->text(), texts.at(r));
            EXPECT_EQ(fields(view->rows().at(r)), placed) << r;
        }
    }

    for (int i = 0; i < QServerRowSizes::HoldAnswers; ++i)
        answer(*view, { narrow, narrow, narrow });
    auto fresh = open();
    fresh->resize(620, 550);
    fresh->show();
    QCoreApplication::processEvents();
    answer(*fresh, { narrow, narrow, narrow });
    EXPECT_EQ(fields(view->rows().at(0)), fields(fresh->rows().at(0)));
    EXPECT_NE(fields(view->rows().at(0)), placed);
}

namespace {

// The rows of an image holding text: pixels far from the label's background.
QPair<int, int> inkRows(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 60) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return { first, last };
}

// A row's state shown by the list's one rule: the label is as tall as it asks for, inside its row
// (which the next one, if any, does not overlap), and draws the lines of the whole text at its width,
// MaxLines at most; past them the last one is elided and the whole text is the label's tooltip.
// The number of lines of the whole text.
int expectShownByTheRule(QServerInfoView* row, const QServerInfoView* next)
{
    QServerStateLabel* label = row->stateLabel();
    // The lines a plain label lays the whole text out in at this width.
    QLabel plain;
    plain.setFont(label->font());
    plain.setWordWrap(true);
    plain.setMargin(label->margin());
    plain.setText(label->text());
    const QFontMetrics metrics(label->font());
    const int textWidth = label->width() - 2 * label->margin() - label->indent();
    const int lines
        = (plain.heightForWidth(textWidth + 2 * label->margin()) - 2 * label->margin() - metrics.height())
            / metrics.lineSpacing()
        + 1;
    const int shown = qMin(lines, int(QServerStateLabel::MaxLines));
    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the row did not grow with its text";
    EXPECT_TRUE(QRect(QPoint(), row->size()).contains(QRect(label->mapTo(row, QPoint()), label->size())));
    if (next)
        EXPECT_LE(row->geometry().bottom(), next->geometry().top());
    // Drawn: clear of the label's top and bottom, as many lines as it shows.
    const QPair<int, int> ink = inkRows(label->grab().toImage());
    EXPECT_GE(ink.first, 0) << "no text drawn";
    if (ink.first >= 0) {
        EXPECT_GE(ink.first, label->margin());
        EXPECT_LT(ink.second, label->height() - label->margin());
        EXPECT_GT(ink.second - ink.first, (shown - 1) * metrics.lineSpacing()) << shown << " lines";
        EXPECT_LT(ink.second - ink.first, shown * metrics.lineSpacing()) << shown << " lines";
    }
    // The tooltip holds the whole text where it is elided, and there is none where it is not (the
    // label leaves the request to the widget, which has no tooltip of its own).
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(label, &help);
    EXPECT_EQ(label->isElided(), lines > shown);
    EXPECT_EQ(help.isAccepted(), lines > shown);
    if (lines > shown)
        EXPECT_EQ(QToolTip::text().toStdString(), label->text().toStdString());
    QToolTip::hideText();
    return lines;
}

} // namespace

// Why a recorder is not connected is a long text: its row grows to show it, three lines at most, the
// last one elided and the whole text in the label's tooltip; nothing is cut at the row's edges.
TEST_F(KolsManagerView, ALongReasonIsDrawnWholeInItsGrownRowOrElidedWithItInTheTooltip)
{
    const QString reason
        = QStringLiteral("No address for the host name \"127.0.0.1:44010\": Host not found (authoritative)");
    const QStringList texts { QStringLiteral("Connected"), reason, reason + QStringLiteral(" / ") + reason };
    QStringList ids;
    for (int n = 1; n <= texts.size(); ++n) {
        ids << QKolsConfigurationView::serverId(n);
        manager.addServer(ids.last(), QStringLiteral("10.0.0.%1").arg(n));
    }
    manager.setStates(ids, texts);
    for (int width : { 620, 914, 1366 }) {
        SCOPED_TRACE(width);
        auto view = open();
        view->resize(width, 550);
        view->show();
        QCoreApplication::processEvents();
        tick(*view);
        tick(*view);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        int elided = 0;
        for (int r = 0; r < texts.size(); ++r) {
            SCOPED_TRACE(r);
            ASSERT_EQ(view->rows().at(r)->stateLabel()->text(), texts.at(r));
            const int lines = expectShownByTheRule(view->rows().at(r), view->rows().value(r + 1));
            elided += lines > QServerStateLabel::MaxLines;
        }
        // Both reasons are elided at the narrow widths; only their pair at the widest.
        EXPECT_EQ(elided, width < 1366 ? 2 : 1);
    }
}


namespace {

// The program's style sheet and font on the test's application while it lives.
class ProgramLook
{
public:
    ProgramLook()
        : m_font(QApplication::font())
    {
        QFile sheet(QStringLiteral(HUX_STYLE_SHEET));
        EXPECT_TRUE(sheet.open(QIODevice::ReadOnly | QIODevice::Text));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    }
    ~ProgramLook()
    {
        qApp->setStyleSheet(QString());
        QApplication::setFont(m_font);
    }

private:
    QFont m_font;
};

} // namespace

// One rule for every row's state, whatever its length and the order the texts come in: a row grows
// with its text up to MaxLines lines, and only a text past them is elided. The texts are of short
// words, so that the first one leaves a row's minimum size as it was without a text: only the text's
// height (and the label's height-for-width, which an empty label does not have) tells the list that
// the row must grow.
TEST_F(KolsManagerView, EveryRowsStateWrapsAndElidesByOneRuleWhateverOrderTheTextsComeIn)
{
    const QString phrase = QStringLiteral("it is off or cut, no one is at the far end of the link to it; ");
    const QStringList texts { QStringLiteral("No one is at the far end."), phrase.trimmed(),
        phrase.repeated(2).trimmed(), phrase.repeated(5).trimmed() };
    // The program's look: its style sheet (fields with a border and padding, taller than a line of
    // the label's) and the desktop's font.
    ProgramLook look;
    {
        QServerInfoView probe;
        const QSize empty = probe.minimumSizeHint();
        for (const QString& text : texts) {
            probe.setState(text);
            ASSERT_EQ(probe.minimumSizeHint(), empty) << "a word wider than an empty label: " << text.toStdString();
        }
    }
    QStringList ids;
    for (int n = 1; n <= 2; ++n) {
        ids << QKolsConfigurationView::serverId(n);
        manager.addServer(ids.last(), QStringLiteral("127.0.0.1"));
    }
    // The answers, in turn, for a pair of texts a and b that the rows show in the end.
    struct Order
    {
        const char* name;
        std::function<QList<QStringList>(const QString& a, const QString& b)> answers;
    };
    const Order orders[] = {
        { "at once", [](const QString& a, const QString& b) { return QList<QStringList> { { a, b } }; } },
        { "first row first",
            [](const QString& a, const QString& b) { return QList<QStringList> { { a, QString() }, { a, b } }; } },
        { "second row first",
            [](const QString& a, const QString& b) { return QList<QStringList> { { QString(), b }, { a, b } }; } },
        { "swapped first", [](const QString& a, const QString& b) { return QList<QStringList> { { b, a }, { a, b } }; } },
        { "short ones first",
            [&](const QString& a, const QString& b) {
                return QList<QStringList> { { texts.first(), texts.first() }, { a, b } };
            } },
    };
    int wrapped = 0, elided = 0;
    // A text at a label's width gives its row one height, whatever came before.
    QHash<QString, int> heights;
    for (int width : { 914, 1366 })
        for (const Order& order : orders)
            for (int a = 0; a < texts.size(); ++a)
                for (int b = 0; b < texts.size(); ++b) {
                    SCOPED_TRACE(testing::Message() << width << ", " << order.name << ", texts " << a << " and " << b);
                    auto view = open();
                    view->resize(width, 550);
                    view->show();
                    QCoreApplication::processEvents();
                    for (const QStringList& answer : order.answers(texts.at(a), texts.at(b))) {
                        manager.setStates(ids, answer);
                        tick(*view);
                        tick(*view);
                        for (int i = 0; i < 5; ++i)
                            QCoreApplication::processEvents();
                    }
                    for (int r = 0; r < 2; ++r) {
                        SCOPED_TRACE(r);
                        QServerInfoView* row = view->rows().at(r);
                        ASSERT_EQ(row->stateLabel()->text(), texts.at(r == 0 ? a : b));
                        const int lines = expectShownByTheRule(row, view->rows().value(r + 1));
                        wrapped += lines > 1 && lines <= QServerStateLabel::MaxLines;
                        elided += lines > QServerStateLabel::MaxLines;
                        const QString key = QStringLiteral("%1|%2").arg(row->stateLabel()->width()).arg(row->state());
                        EXPECT_EQ(heights.value(key, row->height()), row->height());
                        heights.insert(key, row->height());
                    }
                }
    // The table has rows that wrap and rows that are elided.
    EXPECT_GT(wrapped, 0);
    EXPECT_GT(elided, 0);
}
