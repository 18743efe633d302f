// The POS configuration road in the real program: the fake recording server "kols.001" keeps a
// stateful POS manager ("object.pos.manager", families/kolsposmanager.py) with the protocol "Quorsa"
// and the serial ports COM1 and COM2. The window's one-cell layout holds
// "PosManagerView.object.pos.manager..kols.001". "Add POS" with number 3 and port COM2: the server
// stores terminal id 2 and the table shows "3". A double click on camera 0's "Overlay 1" cell offers
// the terminals, "POS 3: " is taken and saved: the server gets one placement record, terminal 2 on
// camera 0's overlay 0. The program restarted reads both back from the server.
// "Edit protocols ..." opens the protocol editor: "Add protocol" named "Mine", an event pattern
// typed and saved reach the server; the test pane imports a sample file and, on "Test ...", lists the
// two events the server's parse of it found; "Export to xml" writes a file that xmllint accepts and
// that holds the pattern.
#include "huxcolourdesk.h"

#include "fakekolspos.h"
#include "pos/qposmessages.h"

#include <QtCore/QJsonArray>

using huxcolourdesk::ColourDesk;
using huxdesktop::WindowManagerProcess;
using huxdesktop::xdotool;
namespace hand = huxcolourdesk::hand;

namespace {

// The POS manager view filling the window's one cell: "Add POS".
const QPoint kAddPos(384, 977);
const QPoint kEditProtocols(1829, 977);
// The protocol editor's window, maximised: "Add protocol", the event pattern field, "Save changes",
// "Export to xml".
const QPoint kAddProtocol(289, 75);
const QPoint kEventPattern(239, 351);
const QPoint kSaveProtocol(1726, 1056);
const QPoint kExportXml(1850, 1056);
// The test pane: "Import data from file...", "Test ..." and its events' "Name" cells (the pane shows
// only the columns its event types fill).
const QPoint kImportSample(555, 148);
const QPoint kTestProtocol(1621, 1056);
QRect testRow(int row) { return QRect(698, 191 + row * 17, 40, 11); }
const QPoint kPlacementTab(563, 79); // "Advanced display settings"
// The terminal table's first two rows: the "POS" and "Serial Port" cells.
const QRect kFirstTerminal(343, 131, 20, 14);
const QRect kFirstTerminalPort(445, 131, 60, 14);
const QRect kSecondTerminal(343, 157, 20, 12);
// The placement table: camera 0's "Overlay 1" and "Overlay 2" cells, the chooser's second row
// (under the empty one), a blank place of the table, "Save cameras settings".
const QRect kCamera0Overlay1(418, 127, 70, 12);
const QRect kCamera0Overlay2(502, 127, 70, 12);
const QPoint kChooserSecondRow(443, 162);
const QPoint kPlacementBlank(900, 500);
const QPoint kSaveCameras(1808, 1040);
// The configuration dialog's serial port box and OK, from its top left corner.
const QPoint kSerialPortBox(271, 102);
const QPoint kDialogOk(290, 502);
const QPoint kSecondPort(198, 134); // "COM2" in the box's open list

std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

// Text in a table cell, selected or not: pixels far from the cell's own background (its corner).
bool cellHasText(const QImage& shot, const QRect& cell)
{
    if (!shot.valid(cell.topLeft()))
        return false;
    const QColor ground(shot.pixel(cell.topLeft()));
    int n = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c(shot.valid(x, y) ? shot.pixel(x, y) : 0);
            n += qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue()) > 150
                ? 1
                : 0;
        }
    return n > 8;
}

// The manager answers from its state from now on.
bool manager(FakeKolsServer& fake)
{
    using FakeKolsPos::hex;
    const QJsonObject iids { { "PosGetList", hex(IfPosGetList::IID) }, { "PosSet", hex(IfPosSet::IID) },
        { "PosDel", hex(IfPosDel::IID) }, { "PosGetSerialPorts", hex(IfPosGetSerialPorts::IID) },
        { "PosGetCamOverlay", hex(IfPosGetCamOverlay::IID) }, { "PosSetCamOverlay", hex(IfPosSetCamOverlay::IID) },
        { "PosGetProtocolList", hex(IfPosGetProtocolList::IID) }, { "PosGetProtocol", hex(IfPosGetProtocol::IID) },
        { "PosAddProtocol", hex(IfPosAddProtocol::IID) }, { "PosDelProtocol", hex(IfPosDelProtocol::IID) },
        { "PosGetEventTypes", hex(IfPosGetEventTypes::IID) }, { "PosGetColumnNames", hex(IfPosGetColumnNames::IID) },
        { "PosGetConfig", hex(IfPosGetConfig::IID) }, { "PosParseBuffer", hex(IfPosParseBuffer::IID) } };
    const int before = fake.events(QStringLiteral("ok")).size();
    fake.command(QJsonObject { { "cmd", "pos_manager" }, { "iids", iids },
        { "serial_xml",
            "<item text=\"Serial ports\"><item text=\"COM1\" object=\"serial..kols.001..0\"/>"
            "<item text=\"COM2\" object=\"serial..kols.001..1\"/></item>" },
        { "event_names", QJsonArray { "Sale", "Payment" } }, { "value_names", QJsonArray { "Litres", "", "", "" } },
        { "protocols", QJsonArray { QJsonObject { { "name", "Quorsa" }, { "document", "<posConfig/>" } } } } });
    return fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; });
}

class PosConfigRoad
{
public:
    PosConfigRoad()
    {
        m_app.setIoManager(&m_io);
        registerCmdServerMessages(&m_io);
        registerMessageFamilies(&m_io);
        m_io.init(&m_app);
    }
    ~PosConfigRoad() { m_io.exit(); }
    // The server's schema: its POS manager as a configuration item that opens "PosManagerView".
    bool schema(FakeKolsServer& fake, int socket)
    {
        const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(&m_io);
        if (!schema)
            return false;
        schema->data().schema = FakeKolsServer::integrationSchema().replace(
            QStringLiteral("<item object=\"object.pos.manager\"/>"),
            QStringLiteral("<item object=\"object.pos.manager\" view=\"PosManagerView\" name=\"POS manager\"/>"));
        QByteArray payload;
        if (!QCmdSerializer(&m_io).writeMessage(QString(), schema.get(), &payload))
            return false;
        fake.send(socket, quint32(1501), payload);
        return true;
    }

private:
    FakeApp m_app;
    QIoManager m_io;
};

// The settings of the road's runs: the window's one-cell layout holds the server's POS manager
// view, and a first run adds the fake server to the server list. The first run's event socket in
// *events.
::testing::AssertionResult prepare(ColourDesk& desk, int* events)
{
    const QString layout = QStringLiteral("layout.grid1x1.posmanager");
    const QString group = QString(layout).replace('.', '_');
    {
        QSettings cells(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
        cells.setValue(group + "/view_0", QStringLiteral("PosManagerView.object.pos.manager..kols.001"));
    }
    desk.showInWindow(layout);
    HuxRun first(desk.program(), desk.folder());
    if (!first.start(ColourDesk::arguments()) || !first.waitFor("> load"))
        return ::testing::AssertionFailure() << "the first run did not start\n" << describe(first);
    if (!desk.addKolsServer())
        return ::testing::AssertionFailure() << desk.error().toStdString() << describe(first);
    *events = waitForEventLogin(desk.kols(), 30000);
    first.signal(SIGTERM);
    if (!first.finish())
        return ::testing::AssertionFailure() << "the first run did not end";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(HuxPosConfigRoad, ATerminalAndItsOverlayCellAreStoredOnTheServerAndComeBackAfterARestart)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    ASSERT_TRUE(manager(fake));
    PosConfigRoad road;
    int lastEvents = 0;
    ASSERT_TRUE(prepare(desk, &lastEvents));
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    const int events = eventLoginAfter(fake, lastEvents);
    ASSERT_NE(events, 0) << describe(hux);
    keepChannelStates(fake, events);
    lastEvents = events;
    ASSERT_TRUE(road.schema(fake, events));
    fake.settle(2000);
    const QImage empty = openbox.screenshot();
    empty.save(desk.folder() + "/empty.png");
    ASSERT_FALSE(cellHasText(empty, kFirstTerminal)) << "a terminal before any was added";

    // "Add POS": number 3, the protocol the server lists ("Quorsa", the box's first), port COM2.
    ASSERT_TRUE(hand::click(display, kAddPos));
    ASSERT_TRUE(hand::waitForWindow(display, "POS Configuration", 20000)) << describe(hux);
    fake.settle(1500);
    const QRect dialog = hand::settledWindowPlace(display, "POS Configuration");
    ASSERT_FALSE(dialog.isEmpty());
    // The number field has the focus.
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "3" }));
    ASSERT_TRUE(hand::click(display, dialog.topLeft() + kSerialPortBox));
    fake.settle(1500);
    openbox.screenshot().save(desk.folder() + "/ports.png");
    ASSERT_TRUE(hand::click(display, dialog.topLeft() + kSecondPort));
    fake.settle(800);
    ASSERT_TRUE(hand::click(display, dialog.topLeft() + kDialogOk));
    ASSERT_TRUE(hand::waitForWindowGone(display, "POS Configuration")) << describe(hux);
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events("pos_set").isEmpty(); }, 20000)) << describe(hux);
    EXPECT_EQ(fake.events("pos_set").first().value("id").toInt(), 2) << "number 3 is terminal 2";
    QImage shot;
    QDeadlineTimer added = hux_test::scaledDeadline(20000);
    do {
        fake.settle(300);
        shot = openbox.screenshot();
    } while (!cellHasText(shot, kFirstTerminal) && !added.hasExpired());
    shot.save(desk.folder() + "/added.png");
    EXPECT_TRUE(cellHasText(shot, kFirstTerminal)) << desk.folder().toStdString();
    EXPECT_TRUE(cellHasText(shot, kFirstTerminalPort));
    EXPECT_FALSE(cellHasText(shot, kSecondTerminal));

    // Camera 0's first overlay: a double click opens the terminal chooser, "POS 3: " taken, saved.
    ASSERT_TRUE(hand::click(display, kPlacementTab));
    fake.settle(1500);
    ASSERT_FALSE(cellHasText(openbox.screenshot(), kCamera0Overlay1));
    ASSERT_TRUE(xdotool(display, { "mousemove", QString::number(kCamera0Overlay1.center().x()),
        QString::number(kCamera0Overlay1.center().y()), "sleep", "0.3", "click", "--repeat", "2", "--delay", "80", "1" }));
    fake.settle(1500);
    ASSERT_TRUE(hand::click(display, kCamera0Overlay1.center()));
    fake.settle(1500);
    openbox.screenshot().save(desk.folder() + "/chooser.png");
    ASSERT_TRUE(hand::click(display, kChooserSecondRow));
    fake.settle(800);
    ASSERT_TRUE(hand::click(display, kPlacementBlank));
    fake.settle(800);
    const int overlaysBefore = fake.events("pos_overlay").size();
    ASSERT_TRUE(hand::click(display, kSaveCameras));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events("pos_overlay").size() > overlaysBefore; }, 20000))
        << (openbox.screenshot().save(desk.folder() + "/nosave.png"), "") << describe(hux);
    const QJsonArray records = fake.events("pos_overlay").last().value("records").toArray();
    ASSERT_EQ(records.size(), 1) << QJsonDocument(records).toJson().toStdString();
    EXPECT_EQ(records[0].toArray()[0].toInt(), 2);
    EXPECT_EQ(records[0].toArray()[1].toArray()[0].toArray(), QJsonArray({ 0, 0 })) << "camera 0, overlay 0";
    EXPECT_EQ(records[0].toArray()[1].toArray()[1].toArray(), QJsonArray({ -1, 0 }));
    shot = openbox.screenshot();
    shot.save(desk.folder() + "/saved.png");
    EXPECT_TRUE(cellHasText(shot, kCamera0Overlay1));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish());

    // Restarted: the terminal and the cell come back from the server.
    HuxRun again(desk.program(), desk.folder());
    WindowManagerProcess desktop(again.display());
    ASSERT_TRUE(desktop.waitReady()) << desktop.report();
    ASSERT_TRUE(again.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(again.waitFor("> load")) << describe(again);
    const int second = eventLoginAfter(fake, lastEvents);
    ASSERT_NE(second, 0) << describe(again);
    keepChannelStates(fake, second);
    ASSERT_TRUE(road.schema(fake, second));
    QDeadlineTimer back = hux_test::scaledDeadline(30000);
    do {
        fake.settle(300);
        shot = desktop.screenshot();
    } while (!cellHasText(shot, kFirstTerminal) && !back.hasExpired());
    shot.save(desk.folder() + "/restarted.png");
    EXPECT_TRUE(cellHasText(shot, kFirstTerminal)) << "the terminal did not come back\n" << describe(again);
    EXPECT_TRUE(cellHasText(shot, kFirstTerminalPort));
    ASSERT_TRUE(hand::click(again.display(), kPlacementTab));
    QDeadlineTimer placed = hux_test::scaledDeadline(20000);
    do {
        fake.settle(300);
        shot = desktop.screenshot();
    } while (!cellHasText(shot, kCamera0Overlay1) && !placed.hasExpired());
    shot.save(desk.folder() + "/replaced.png");
    EXPECT_TRUE(cellHasText(shot, kCamera0Overlay1)) << "the overlay cell did not come back\n" << describe(again);
    EXPECT_FALSE(cellHasText(shot, kCamera0Overlay2));
    again.signal(SIGTERM);
    ASSERT_TRUE(again.finish());
}

TEST(HuxPosConfigRoad, TheProtocolEditorStoresANewProtocolAndExportsXmlThatXmllintAccepts)
{
    ColourDesk desk;
    if (!desk.skipReason().isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << desk.skipReason().toStdString();
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "xmllint is needed";
    ASSERT_TRUE(desk.start()) << desk.error().toStdString();
    FakeKolsServer& fake = desk.kols();
    ASSERT_TRUE(manager(fake));
    PosConfigRoad road;
    int lastEvents = 0;
    ASSERT_TRUE(prepare(desk, &lastEvents));
    HuxRun hux(desk.program(), desk.folder());
    const QString display = hux.display();
    WindowManagerProcess openbox(display);
    ASSERT_TRUE(openbox.waitReady()) << openbox.report();
    ASSERT_TRUE(hux.start(ColourDesk::arguments(), huxdesktop::glEnvironment()));
    ASSERT_TRUE(hux.waitFor("> load")) << describe(hux);
    const int events = eventLoginAfter(fake, lastEvents);
    ASSERT_NE(events, 0) << describe(hux);
    keepChannelStates(fake, events);
    ASSERT_TRUE(road.schema(fake, events));
    fake.settle(2000);
    // On a loaded machine the page may not have its buttons yet when the first click comes; the
    // click is repeated only while no protocol window has opened.
    bool editor = false;
    for (int attempt = 0; attempt < 3 && !editor; ++attempt) {
        ASSERT_TRUE(hand::click(display, kEditProtocols));
        editor = hand::waitForWindow(display, "POS Protocols", 20000);
    }
    ASSERT_TRUE(editor) << describe(hux);
    fake.settle(2000);
    // "Add protocol", named "Mine"; one event pattern typed; saved.
    ASSERT_TRUE(hand::click(display, kAddProtocol));
    ASSERT_TRUE(hand::waitForWindow(display, "Add Protocol", 20000))
        << (openbox.screenshot().save(desk.folder() + "/noname.png"), "") << describe(hux);
    fake.settle(800);
    ASSERT_TRUE(xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "Add Protocol", "windowactivate", "--sync" }));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "Mine" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Add Protocol"));
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events("pos_protocol_added").isEmpty(); }, 20000)) << describe(hux);
    fake.settle(1500);
    ASSERT_TRUE(hand::click(display, kEventPattern));
    ASSERT_TRUE(xdotool(display, { "type", "--delay", "40", "SALE (\\w+) ([0-9.]+)" }));
    const int added = fake.events("pos_protocol_added").size();
    ASSERT_TRUE(hand::click(display, kSaveProtocol));
    ASSERT_TRUE(fake.waitFor([&] { return fake.events("pos_protocol_added").size() > added; }, 20000))
        << (openbox.screenshot().save(desk.folder() + "/nosave.png"), "") << describe(hux);
    EXPECT_EQ(fake.events("pos_protocol_added").last().value("name").toString(), "Mine");
    fake.settle(1000);
    openbox.screenshot().save(desk.folder() + "/saved.png");

    // The test pane imports a sample file; "Test ..." has the server parse it with the pattern and
    // the pane lists its two sales.
    const QString sample = desk.folder() + "/sample.txt";
    {
        QFile out(sample);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("OPEN 1\nSALE cola 12.5\nSALE beer 3\nCLOSE\n");
    }
    ASSERT_FALSE(cellHasText(openbox.screenshot(), testRow(0)));
    ASSERT_TRUE(hand::click(display, kImportSample));
    ASSERT_TRUE(hand::waitForWindow(display, "Choose file with sample POS data", 20000)) << describe(hux);
    fake.settle(1500);
    ASSERT_TRUE(xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "Choose file with sample POS data",
        "windowactivate", "--sync" }));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", sample }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Choose file with sample POS data"));
    fake.settle(1000);
    // "Test ..." hands the edited document to the pane, which has the server parse the sample.
    ASSERT_TRUE(hand::click(display, kTestProtocol));
    ASSERT_TRUE(fake.waitFor([&] { return !fake.events("pos_parse").isEmpty(); }, 20000))
        << (openbox.screenshot().save(desk.folder() + "/noparse.png"), "") << describe(hux);
    EXPECT_EQ(fake.events("pos_parse").first().value("events").toInt(), 2);
    QImage parsed;
    QDeadlineTimer listed = hux_test::scaledDeadline(20000);
    do {
        fake.settle(300);
        parsed = openbox.screenshot();
    } while (!cellHasText(parsed, testRow(1)) && !listed.hasExpired());
    parsed.save(desk.folder() + "/parsed.png");
    EXPECT_TRUE(cellHasText(parsed, testRow(0))) << desk.folder().toStdString();
    EXPECT_TRUE(cellHasText(parsed, testRow(1)));
    EXPECT_FALSE(cellHasText(parsed, testRow(2))) << "a third event";

    // "Export to xml" into a file named in the file dialog; xmllint accepts what is written.
    const QString file = desk.folder() + "/mine.xml";
    ASSERT_TRUE(hand::click(display, kExportXml));
    ASSERT_TRUE(hand::waitForWindow(display, "Export to xml", 20000)) << describe(hux);
    fake.settle(1500);
    openbox.screenshot().save(desk.folder() + "/export.png");
    ASSERT_TRUE(xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "Export to xml", "windowactivate", "--sync" }));
    ASSERT_TRUE(xdotool(display, { "key", "ctrl+a", "type", "--delay", "20", file }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(fake.waitFor([&] { return QFileInfo(file).size() > 0; }, 20000))
        << (openbox.screenshot().save(desk.folder() + "/noexport.png"), "") << describe(hux);
    fake.settle(1500);
    openbox.screenshot().save(desk.folder() + "/exported.png");
    QProcess lint;
    lint.start("xmllint", { "--noout", file });
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("SALE (\\w+) ([0-9.]+)")) << "the typed pattern is not in the file";
    // The closing box "Export finished!" is taken; the program ends on SIGTERM with nothing left
    // to ask.
    ASSERT_TRUE(xdotool(display, { "search", "--sync", "--onlyvisible", "--name", "Export to xml", "windowactivate", "--sync" }));
    ASSERT_TRUE(xdotool(display, { "key", "Return" }));
    ASSERT_TRUE(hand::waitForWindowGone(display, "Export to xml"));
    hux.signal(SIGTERM);
    ASSERT_TRUE(hux.finish()) << (openbox.screenshot().save(desk.folder() + "/noexit.png"), "");
}
