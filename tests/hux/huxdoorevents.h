// The door-event roads' shared steps on the grid's desk: door events of door 3 "Gate" as the fake
// recording server keeps them, its answer to the door-event queries, the rows of text on a
// screenshot, and a door-event view added to the left panel of the maximised window.
#pragma once

#include "huxcolourdesk.h"

#include "door/qdoormessages.h"
#include "fakekolsrequests.h"

namespace huxdoorevents {

// The left panel's "Add a new tab ..." button, the type chooser of its dialog with the three
// door-event rows (under "Access Control", before "Door list") and its OK.
const QPoint kAddTab(15, 92);
const QPoint kTabType(950, 459);
const QPoint kAddTabOk(1050, 603);

// An access event of door 3 of the server ("kols", its own name) at the time, with its card.
inline QDoorEvent doorEvent(qint64 time, int type, int state, const QString& card, qint64 person = 0)
{
    QDoorEvent e;
    e.personId = person;
    e.id = time;
    e.doorNumber = 3;
    e.doorName = QStringLiteral("Gate");
    e.cardNo = card;
    e.time = time;
    e.deivceTime = time;
    e.direction = 1;
    e.type = type;
    e.state = state;
    e.stateString = QStringLiteral("Granted");
    e.deviceId = QStringLiteral("kols");
    return e;
}

// The server's answer to every DoorEventQuery from now on: the events, newest first.
inline void serveEvents(FakeKolsServer& fake, IfIoManager* io, const QList<QDoorEvent>& events)
{
    IfDoorEventQuery* created = nullptr;
    ASSERT_TRUE(io->create(&created));
    const QIfPtr<IfDoorEventQuery> answer = QIfPtr<IfDoorEventQuery>::adopt(created);
    answer->res().events = events;
    answer->setResult(true);
    fake.reply(IfDoorEventQuery::IID, 1, kolsResponseBody(io, answer.get()));
}

// Adds a tab of the chosen type to the left panel and shows it.
inline ::testing::AssertionResult addPanelTab(const QString& display, const huxdesktop::WindowManagerProcess& openbox, const QString& type)
{
    namespace hand = huxcolourdesk::hand;
    bool adding = false;
    for (int attempt = 0; attempt < 5 && !adding; ++attempt) {
        if (!hand::click(display, kAddTab))
            return ::testing::AssertionFailure() << "no click";
        adding = hand::waitForWindow(display, "Add a new tab", 5000);
    }
    if (!adding)
        return ::testing::AssertionFailure() << "no \"Add a new tab\" dialog";
    if (!hand::chooseByText(display, kTabType, type) || !hand::click(display, kAddTabOk)
        || !hand::waitForWindowGone(display, "Add a new tab"))
        return ::testing::AssertionFailure() << "the dialog did not take the type";
    Q_UNUSED(openbox);
    return ::testing::AssertionSuccess();
}

} // namespace huxdoorevents
