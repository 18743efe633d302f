#pragma once

// The Bolid plugin's tests: the server-event views' kit (the workstation engine with the real
// registries and the fake events object of "centralServer"), a window manager that records the views
// set in its windows, the real current-item service, and the fake Bolid integration object.

#include "../hux_plugin_dvr_events/dvreventskit.h"
#include "fakebolidobject.h"
#include "recordingwindows.h"
#include "services/qcurrentitem.h"

class BolidHux : public EventsHux
{
public:
    WindowManagerInterface* windows() override { return &windowManager; }
    CurrentItemInterface* current() override { return &currentItem; }

    RecordingWindows windowManager;
    QCurrentItem currentItem { this, nullptr };
};

struct BolidKit
{
    ClientEngine client;
    BolidHux hux;
    std::unique_ptr<FakeEventsObject> events;
    std::unique_ptr<FakeBolidObject> bolid;

    BolidKit()
    {
        hux.coreApp = &client.app;
        registerBolidMessages(&client.io);
        client.start();
        events.reset(new FakeEventsObject(&client.app, client.network->scheduler(), QStringLiteral("centralServer")));
        bolid.reset(new FakeBolidObject(client.network->scheduler()));
    }
    ~BolidKit()
    {
        bolid.reset();
        events.reset();
    }
};

inline QBolidMessageItem bolidMessage(const QString& id, const QString& text)
{
    QBolidMessageItem m;
    m.id = id;
    m.messageText = text;
    return m;
}
