// The plate browser's desk for the real program: the fake recorder's plate store ("object.lpr" of
// fakekols/families/kolslpr.py), the schema that gives the server its plate view, and "Browse LPR
// Events" in the window of a one-cell layout; a fresh desk whose recorder holds plates, the program
// on that browser (BrowserDesk).
#pragma once

#include "huxcolourdesk.h"
#include "huxdoorserver.h"

#include "lpr/qlprmessages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <functional>
#include <memory>

namespace huxlprdesk {

using huxcolourdesk::ColourDesk;
using huxdoorserver::DoorServer;

// "Browse LPR Events" in the window: its configure menu.
inline const QPoint kBrowserMenu(570, 75);
// The configure menu beside a fresh desk's left panel, narrower than the live road leaves it (its
// tabs and their lists): the roads on a fresh desk search every plate of the day, which needs only
// the top row's Search, right-aligned.
inline const QPoint kNarrowBrowserMenu(472, 75);
// The camera that reads plates ("Lane").
inline const int kLprCamera = 2;

inline QString hex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

inline QJsonObject plateEvent(qint64 id, qint64 time, const QString& number, int source, int direction, const QString& plate,
    const QStringList& shots)
{
    return QJsonObject { { "id", id }, { "time", time }, { "licenceNo", number }, { "source", source },
        { "direction", direction }, { "plate", plate }, { "shots", QJsonArray::fromStringList(shots) } };
}

// The fake's store and the count of its acknowledgements of a command.
inline int acks(FakeKolsServer& fake, const QString& command)
{
    fake.poll();
    int n = 0;
    for (const QJsonObject& e : fake.events("ok"))
        n += e.value("cmd").toString() == command;
    return n;
}

// total, when not negative, is the number of matches the server announces, whatever it holds; the
// pages keys ("fail_from", "hold_from") make the pages from that startAt on fail or stall.
inline bool lprStore(FakeKolsServer& fake, const QJsonArray& events, bool pictures = true, qint64 total = -1,
    const QJsonObject& pages = QJsonObject())
{
    const int before = acks(fake, "lpr_store");
    QJsonObject command { { "cmd", "lpr_store" }, { "query_iid", hex(IfLprQuery::IID) },
        { "query_ex_iid", hex(IfLprQueryEx::IID) }, { "details_iid", hex(IfLprGetDetails::IID) }, { "events", events },
        { "pictures", pictures } };
    for (auto it = pages.begin(); it != pages.end(); ++it)
        command.insert(it.key(), it.value());
    if (total >= 0)
        command.insert("total", double(total));
    fake.command(command);
    return fake.waitFor([&] { return acks(fake, "lpr_store") > before; });
}

// The fake's reports of that name so far: what its pipe holds is read for a moment first (a poll
// alone sees only what the process object already took in).
inline QVector<QJsonObject> reported(FakeKolsServer& fake, const QString& name)
{
    fake.settle(300);
    return fake.events(name);
}

// The browser's configure menu opened (it opens at the pointer, over the point below and right of it).
inline bool openBrowserMenu(const QString& display, QPoint menu = kBrowserMenu)
{
    namespace hand = huxcolourdesk::hand;
    if (!hand::openPopupAt(display, menu + QPoint(40, 40), [&] { return hand::click(display, menu); }))
        return false;
    QThread::msleep(300);
    return true;
}

// The schema of the server on this run's event socket.
inline ::testing::AssertionResult sendSchema(DoorServer& server, FakeKolsServer& fake, int events)
{
    const QIfPtr<IfNetSchemaMsg> schema = makeMessage<IfNetSchemaMsg>(server.io());
    if (!schema)
        return ::testing::AssertionFailure() << "no schema message";
    schema->data().schema = FakeKolsServer::integrationSchema();
    if (!server.notify(fake, events, QString(), schema.get()))
        return ::testing::AssertionFailure() << "schema not sent";
    return ::testing::AssertionSuccess();
}

// "Browse LPR Events" in the window of a one-cell layout at the next start.
inline void showBrowserAtStart(ColourDesk& desk)
{
    const QString layout = QStringLiteral("layout.grid1x1.lpr");
    const QString group = QString(layout).replace('.', '_');
    QSettings cells(desk.settingsPath() + "/local/" + group + ".ini", QSettings::IniFormat);
    cells.setValue(group + "/view_0", QStringLiteral("LprBrowserView"));
    desk.showInWindow(layout);
}


// A fresh desk whose fake recorder holds plates, the program on "Browse LPR Events".
struct BrowserDesk
{
    ColourDesk desk;
    DoorServer server;
    std::unique_ptr<HuxRun> hux;
    std::unique_ptr<huxdesktop::WindowManagerProcess> wm;
    QString display;
    int events = 0;
    // What the desk's settings get after the first run, before the program starts again.
    std::function<void(ColourDesk&)> prepare;

    static std::string describe(HuxRun& hux) { return hux.runTexts().join("\n").right(6000).toStdString(); }

    // The server's store without pictures (the plates given, and those the fake generates when
    // given); a first run adds the server to the list, the second (with the options, and the
    // automatic logout after that many tenths of a second when given) shows the browser.
    ::testing::AssertionResult start(const QJsonArray& plates, const QJsonObject& generated = {},
        const QStringList& more = {}, int inactivityTimeout = 0,
        const QProcessEnvironment& environment = huxdesktop::glEnvironment())
    {
        if (!desk.start())
            return ::testing::AssertionFailure() << desk.error().toStdString();
        DoorServer::bindQuickDeviceKey(desk);
        QJsonObject generating;
        if (!generated.isEmpty())
            generating.insert("generate", generated);
        if (!lprStore(desk.kols(), plates, false, -1, generating))
            return ::testing::AssertionFailure() << "no store";
        int lastEvents = 0;
        if (::testing::AssertionResult added = huxcolourdesk::addServerInAFirstRun(desk, &lastEvents); !added)
            return added;
        showBrowserAtStart(desk);
        if (prepare)
            prepare(desk);
        if (inactivityTimeout > 0) {
            QSettings ini(desk.settingsPath() + "/hux.ini", QSettings::IniFormat);
            ini.setValue("userPresence/enabled", true);
            ini.setValue("userPresence/timeout", inactivityTimeout);
        }
        hux = std::make_unique<HuxRun>(desk.program(), desk.folder());
        display = hux->display();
        wm = std::make_unique<huxdesktop::WindowManagerProcess>(display);
        if (!wm->waitReady())
            return ::testing::AssertionFailure() << wm->report();
        if (!hux->start(ColourDesk::arguments() + more, environment) || !hux->waitFor("> load"))
            return ::testing::AssertionFailure() << "not started " << describe(*hux);
        events = eventLoginAfter(desk.kols(), lastEvents);
        if (events == 0)
            return ::testing::AssertionFailure() << "no event login " << describe(*hux);
        return sendSchema(server, desk.kols(), events);
    }

    void schemaAgain()
    {
        const int latest = waitForEventLogin(desk.kols(), 1000);
        if (latest != 0 && latest != events) {
            events = latest;
            sendSchema(server, desk.kols(), events);
        }
    }
};

} // namespace huxlprdesk
