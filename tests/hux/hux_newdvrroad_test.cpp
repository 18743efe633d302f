// A new user's recording server in the real program, as the first steps tell it: in administrator
// mode, "Network settings", "DVR list", "Add DVR" opens the "DVR wizard", whose name, address, port,
// login and password are typed into its fields and finished; the server list keeps the server and
// hands it to the connection manager, which logs in to the fake recorder. After SIGTERM (exit 0) and a
// start on the same HOME the list still holds it and the connection is made again.
// A URL, an empty address and "host:port" typed into the wizard and Edit DVR: refused with their
// reasons, the form left open, and split into the address and port fields.

#include "huxcentraldesk.h"
#include "huxcolourdesk.h"
#include "huxconfigtree.h"
#include "huxdesktop.h"
#include "huxtestkit.h"

#include "fakekolsserver.h"

#include <QtCore/QJsonArray>

using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

// Named: the roads share unity batches, where every file's anonymous namespace is one.
namespace newdvrroad {

// The local profile's header: its application menu with "Enter administrator mode" first, and the
// "Configuration" tab.
const QPoint kApplicationMenu(1699, 25);
const QPoint kAdministratorEntry(1760, 38);
const QPoint kConfiguration(852, 15);
// The DVR list page's buttons above its tree, right of the group chooser, and its tree.
const QRect kListButtons(1100, 60, 820, 36);
const QRect kListTree(345, 125, 1550, 900);

// The server list's entry of that name through the HTTP API, empty when there is none (waits while
// the program starts).
QJsonObject listedDvr(int port, const QString& name)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    do {
        const QJsonObject list = QJsonDocument::fromJson(
            apiCall(port, QStringLiteral("object.dvrController"), QStringLiteral("DvrGetList"), "{}"))
                                     .object();
        for (const QJsonValue& dvr : list.value("dvrList").toArray())
            if (dvr.toObject().value("name").toString() == name)
                return dvr.toObject();
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return QJsonObject();
}

// The connection manager's state text for the server, through the HTTP API, reaches `state`.
::testing::AssertionResult waitForState(int port, const QString& id, const QString& state)
{
    QByteArray answer;
    QDeadlineTimer deadline = hux_test::scaledDeadline(30000);
    do {
        answer = apiCall(port, QStringLiteral("object.KolsConnectionManager"), QStringLiteral("KolsGetServerStates2"), "{}");
        const QJsonObject o = QJsonDocument::fromJson(answer).object();
        const QJsonArray ids = o.value("ids").toArray();
        const QJsonArray texts = o.value("serverStates").toArray();
        for (int i = 0; i < ids.size() && i < texts.size(); ++i)
            if (ids.at(i).toString() == id && texts.at(i).toString() == state)
                return ::testing::AssertionSuccess();
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return ::testing::AssertionFailure() << "the state of " << id.toStdString() << ": " << answer.toStdString();
}

// The logins the fake recorder accepted.
int goodLogins(const FakeKolsServer& recorder)
{
    int n = 0;
    for (const QJsonObject& login : recorder.events(QStringLiteral("login")))
        n += login.value("ok").toBool() ? 1 : 0;
    return n;
}

void keep(const WindowManagerProcess& openbox, const QString& folder, const char* name)
{
    hand::screenshotOf(openbox).save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// Administrator mode, "Configuration", the "DVR list" page: the places of the button of that text
// above its tree, on the shot *last.
::testing::AssertionResult openDvrList(const QString& display, const WindowManagerProcess& openbox,
    const QString& shots, const QString& button, QImage* last, QVector<QRect>* places)
{
    if (!huxcentraldesk::enterAdministrator(display, kApplicationMenu, kAdministratorEntry))
        return keep(openbox, shots, "menu"), ::testing::AssertionFailure() << "no application menu";
    if (!hand::click(display, kConfiguration))
        return ::testing::AssertionFailure() << "no click on the configuration";
    QThread::sleep(3);
    if (!huxconfigtree::followLockedLink(display, openbox))
        return ::testing::AssertionFailure() << "the locked configuration's link";
    keep(openbox, shots, "config");
    if (!huxconfigtree::chooseRow(display, openbox, "DVR list"))
        return ::testing::AssertionFailure() << "no \"DVR list\" row";
    QDeadlineTimer listed = hux_test::scaledDeadline(20000);
    do {
        *last = hand::screenshotOf(openbox);
        *places = huxconfigtree::programTextPlaces(display, *last, kListButtons, button);
    } while (places->isEmpty() && !listed.hasExpired() && (QThread::msleep(300), true));
    if (places->isEmpty())
        return last->save(shots + "/dvrlist.png"), ::testing::AssertionFailure() << "no " << button.toStdString();
    return ::testing::AssertionSuccess();
}

// Each road's recorder (account "operator", "rec-pw"), a new HOME with the HTTP API on a port of its
// own, and where its screenshots go.
class HuxNewDvrRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty() || QStandardPaths::findExecutable("openbox").isEmpty()
            || QStandardPaths::findExecutable("curl").isEmpty())
            HUX_SKIP_WITHOUT_TOOL() << "xdotool, openbox and curl are needed";
        if (!recorder.start())
            HUX_SKIP_WITHOUT_TOOL() << "python3 or the fake Kols server is missing";
        recorder.configure(QStringLiteral("operator"), QStringLiteral("rec-pw"), 0,
            QJsonObject { { "protocolVersion", 5 }, { "subProtocol", 48 }, { "cameraMask", 1 } });
        ASSERT_TRUE(folder.isValid());
        shots = qEnvironmentVariable("HUX_ROAD_SHOTS", folder.path() + QStringLiteral("/shots"));
        QDir().mkpath(shots);
        enableHttpApi(folder.path(), httpPort);
    }

    FakeKolsServer recorder;
    QTemporaryDir folder;
    QString shots;
    const int httpPort = freePort();
};

TEST_F(HuxNewDvrRoad, ADvrAddedThroughTheWizardIsKeptOverARestartAndConnected)
{
    QString id;
    int logins = 0;
    {
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        withoutAdministratorTip(hux.settingsPath());
        std::unique_ptr<WindowManagerProcess> desk;
        ASSERT_TRUE(huxdesktop::startWithWindowManager(hux, &desk));
        const QString display = hux.display();
        WindowManagerProcess& openbox = *desk;
        QThread::sleep(2);
        keep(openbox, shots, "start");

        QImage shot;
        QVector<QRect> add;
        ASSERT_TRUE(openDvrList(display, openbox, shots, QStringLiteral("Add DVR"), &shot, &add));
        EXPECT_TRUE(huxconfigtree::programTextPlaces(display, shot, kListTree, QStringLiteral("Gate")).isEmpty());

        // The wizard: the name on its first page, then the address page's fields in their tab order
        // (address, port, backup port, login, password); the focus starts in each page's first field.
        ASSERT_TRUE(hand::click(display, add.first().center()));
        ASSERT_TRUE(hand::waitForWindow(display, "DVR wizard")) << (keep(openbox, shots, "wizard"), "");
        QThread::msleep(800);
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "Gate" }));
        keep(openbox, shots, "wizard-name");
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        QThread::msleep(800);
        ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "127.0.0.1" }));
        ASSERT_TRUE(xdotool(display, { "key", "Tab", "type", "--delay", "40", QString::number(recorder.port()) }));
        ASSERT_TRUE(xdotool(display, { "key", "Tab", "key", "Tab", "type", "--delay", "40", "operator" }));
        ASSERT_TRUE(xdotool(display, { "key", "Tab", "type", "--delay", "40", "rec-pw" }));
        QThread::msleep(500);
        keep(openbox, shots, "wizard-address");
        ASSERT_TRUE(xdotool(display, { "key", "Return" }));
        ASSERT_TRUE(hand::waitForWindowGone(display, "DVR wizard")) << (keep(openbox, shots, "finish"), "");

        // The page's tree shows it; the list holds it as typed; the manager logs in with its account.
        QDeadlineTimer shown = hux_test::scaledDeadline(20000);
        do
            shot = hand::screenshotOf(openbox);
        while (huxconfigtree::programTextPlaces(display, shot, kListTree, QStringLiteral("Gate")).isEmpty()
            && !shown.hasExpired() && (QThread::msleep(300), true));
        shot.save(shots + "/added.png");
        EXPECT_FALSE(huxconfigtree::programTextPlaces(display, shot, kListTree, QStringLiteral("Gate")).isEmpty());
        const QJsonObject dvr = listedDvr(httpPort, QStringLiteral("Gate"));
        id = dvr.value("dvrId").toString();
        EXPECT_TRUE(id.startsWith(QLatin1String("kols."))) << id.toStdString();
        EXPECT_EQ(dvr.value("address").toString(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(dvr.value("port").toInt(), recorder.port());
        EXPECT_EQ(dvr.value("adminLogin").toString(), QStringLiteral("operator"));
        EXPECT_EQ(dvr.value("type").toInt(), 1);
        EXPECT_TRUE(recorder.waitFor([&] { return goodLogins(recorder) > 0; }, 30000))
            << "no login with the typed account";
        EXPECT_TRUE(waitForState(httpPort, id, QStringLiteral("Connected")));
        logins = goodLogins(recorder);
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
    }
    ASSERT_FALSE(id.isEmpty());
    {
        // The same HOME again: the list still holds the server, and the connection is made anew.
        HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
        std::unique_ptr<WindowManagerProcess> desk;
        ASSERT_TRUE(huxdesktop::startWithWindowManager(hux, &desk));
        const QJsonObject dvr = listedDvr(httpPort, QStringLiteral("Gate"));
        EXPECT_EQ(dvr.value("dvrId").toString(), id);
        EXPECT_EQ(dvr.value("port").toInt(), recorder.port());
        EXPECT_TRUE(recorder.waitFor([&] { return goodLogins(recorder) > logins; }, 30000))
            << "no login after the restart";
        EXPECT_TRUE(waitForState(httpPort, id, QStringLiteral("Connected")));
        hux.signal(SIGTERM);
        ASSERT_TRUE(hux.finish());
        EXPECT_EQ(hux.process().exitCode(), 0);
        for (const QString& text : hux.texts())
            EXPECT_FALSE(text.contains(QLatin1String("rec-pw"))) << text.toStdString();
    }
}

// The text of the warning box over the page, once it shows; false when no box came.
::testing::AssertionResult warningSays(
    const QString& display, const WindowManagerProcess& openbox, const QString& shots, const QString& text)
{
    if (!hand::waitForWindow(display, "Warning!", 20000))
        return keep(openbox, shots, "nowarning"), ::testing::AssertionFailure() << "no warning for " << text.toStdString();
    const QRect box = hand::settledWindowPlace(display, "Warning!").adjusted(-10, -60, 10, 10);
    QImage shot;
    QDeadlineTimer shown = hux_test::scaledDeadline(10000);
    do
        shot = hand::screenshotOf(openbox);
    while (huxconfigtree::programTextPlaces(display, shot, box, text, true).isEmpty() && !shown.hasExpired()
        && (QThread::msleep(300), true));
    if (huxconfigtree::programTextPlaces(display, shot, box, text, true).isEmpty())
        return shot.save(shots + "/warning.png"), ::testing::AssertionFailure() << "the warning does not say "
                                                                                   << text.toStdString();
    return ::testing::AssertionSuccess();
}

// A URL, an empty address and "host:port" typed into "Add DVR" and "Edit DVR": the first two are
// refused with their reasons and the form stays open with the address selected, typed over next;
// "host:port" goes to the address and port fields and the server is connected to.
TEST_F(HuxNewDvrRoad, TheWizardAndEditDvrRefuseWhatCannotBeConnectedTo)
{
    HuxRun hux(QStringLiteral(HUX_BINARY), folder.path());
    withoutAdministratorTip(hux.settingsPath());
    std::unique_ptr<WindowManagerProcess> desk;
    ASSERT_TRUE(huxdesktop::startWithWindowManager(hux, &desk));
    const QString display = hux.display();
    WindowManagerProcess& openbox = *desk;
    QThread::sleep(2);
    QImage shot;
    QVector<QRect> add;
    ASSERT_TRUE(openDvrList(display, openbox, shots, QStringLiteral("Add DVR"), &shot, &add));
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(recorder.port());
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(recorder.port());
    const QString schemeRefusal = QStringLiteral("The server address \"http://127.0.0.1:");
    const QString emptyRefusal = QStringLiteral("DVR address cannot be empty!");

    // The wizard: a URL refused; "host:port", typed over the selected address, taken, the port field
    // left at its 9000.
    ASSERT_TRUE(hand::click(display, add.first().center()));
    ASSERT_TRUE(hand::waitForWindow(display, "DVR wizard")) << (keep(openbox, shots, "wizard"), "");
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "Gate" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", url }));
    ASSERT_TRUE(xdotool(display, { "key", "Tab", "key", "Tab", "key", "Tab", "type", "--delay", "40", "operator" }));
    ASSERT_TRUE(xdotool(display, { "key", "Tab", "type", "--delay", "40", "rec-pw" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(warningSays(display, openbox, shots, schemeRefusal));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Warning!"));
    EXPECT_TRUE(hand::windowShown(display, "DVR wizard")) << "the wizard stays open";
    QThread::msleep(500);
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", hostPort }));
    keep(openbox, shots, "wizard-hostport");
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "DVR wizard")) << (keep(openbox, shots, "finish"), "");
    const QJsonObject dvr = listedDvr(httpPort, QStringLiteral("Gate"));
    const QString id = dvr.value("dvrId").toString();
    EXPECT_EQ(dvr.value("address").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dvr.value("port").toInt(), recorder.port());
    EXPECT_TRUE(waitForState(httpPort, id, QStringLiteral("Connected")));

    // A second wizard: its address (the last one) selected, erased, refused as empty; cancelled.
    ASSERT_TRUE(hand::click(display, add.first().center()));
    ASSERT_TRUE(hand::waitForWindow(display, "DVR wizard"));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    QThread::msleep(800);
    ASSERT_TRUE(xdotool(display, { "key", "BackSpace", "key", "Return" }));
    ASSERT_TRUE(warningSays(display, openbox, shots, emptyRefusal));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Warning!"));
    EXPECT_TRUE(hand::windowShown(display, "DVR wizard"));
    ASSERT_TRUE(xdotool(display, { "key", "Escape" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "DVR wizard"));

    // Edit DVR on the added row: a URL and an empty address refused, "host:port" taken.
    QVector<QRect> row;
    QDeadlineTimer listed = hux_test::scaledDeadline(20000);
    do {
        shot = hand::screenshotOf(openbox);
        row = huxconfigtree::programTextPlaces(display, shot, kListTree, QStringLiteral("Gate"));
    } while (row.isEmpty() && !listed.hasExpired() && (QThread::msleep(300), true));
    ASSERT_FALSE(row.isEmpty()) << (shot.save(shots + "/norow.png"), "");
    ASSERT_TRUE(hand::click(display, row.first().center()));
    const QVector<QRect> edit = huxconfigtree::programTextPlaces(display, hand::screenshotOf(openbox), kListButtons,
        QStringLiteral("Edit DVR"));
    ASSERT_FALSE(edit.isEmpty());
    ASSERT_TRUE(hand::click(display, edit.first().center()));
    ASSERT_TRUE(hand::waitForWindow(display, "DVR data")) << (keep(openbox, shots, "edit"), "");
    const QRect form = hand::settledWindowPlace(display, "DVR data").adjusted(-10, -60, 10, 10);
    QThread::msleep(800);
    const QVector<QRect> label
        = huxconfigtree::programTextPlaces(display, hand::screenshotOf(openbox), form, QStringLiteral("Address:"));
    ASSERT_FALSE(label.isEmpty()) << (keep(openbox, shots, "editform"), "");
    const QPoint field(label.first().right() + 120, label.first().center().y());
    const auto typeAddress = [&](const QString& text) {
        EXPECT_TRUE(hand::click(display, field));
        EXPECT_TRUE(xdotool(display, { "key", "ctrl+a", "key", "BackSpace" }));
        if (!text.isEmpty())
            EXPECT_TRUE(xdotool(display, { "type", "--delay", "40", text }));
        EXPECT_TRUE(xdotool(display, { "key", "Return" }));
    };
    typeAddress(url);
    ASSERT_TRUE(warningSays(display, openbox, shots, schemeRefusal));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Warning!"));
    EXPECT_TRUE(hand::windowShown(display, "DVR data")) << "Edit DVR stays open";
    typeAddress(QString());
    ASSERT_TRUE(warningSays(display, openbox, shots, emptyRefusal));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Warning!"));
    EXPECT_TRUE(hand::windowShown(display, "DVR data"));
    typeAddress(hostPort);
    ASSERT_TRUE(hand::waitForWindowGone(display, "DVR data")) << (keep(openbox, shots, "editdone"), "");
    const QJsonObject edited = listedDvr(httpPort, QStringLiteral("Gate"));
    EXPECT_EQ(edited.value("address").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(edited.value("port").toInt(), recorder.port());
    EXPECT_TRUE(waitForState(httpPort, id, QStringLiteral("Connected")));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());
    EXPECT_EQ(hux.process().exitCode(), 0);
}

} // namespace newdvrroad
