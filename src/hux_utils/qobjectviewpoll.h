#pragma once

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"

#include <QtCore/QString>

#include <functional>

class IfDeviceInfo;

// What the pages of one engine object share ("<kind>.<object>", e.g. an alarm panel's): the object
// the page is about and the newest of its repeated requests.

// The object part of a view name; empty without a dot.
QString viewObjectName(const QString& viewName);

// The object's proxy with one reference; null, with failure logged as it stands (nothing logged for
// a null failure), when there is no engine, no name or no such object.
IfObjectProxy* viewObjectProxy(HuxInterface* app, const QString& objectName, const char* failure);

// Asks the host of the page (the dialog or panel showing it) for its Apply button and connects the
// host's apply(), where it has one, to the page's slot (a SLOT() text). Nothing without a host.
void bindViewHost(QWidget* page, QWidget* host, const char* slot);

// A page's poll interval: ms, or under the test configuration ("debug.Hux.testConfig") the share of
// it in percent that "debug.Hux.viewPollPercent" names (1 to 100; at least 1 ms), so that a road that
// watches many polls sees them in less time. Any other value, no options or an ms of 0 or less leaves ms.
int viewPollInterval(HuxInterface* app, int ms);

// The device of the object ("<object>..<device>") with one reference; null, with failure logged as it
// stands, when there is no engine, the name holds no device or the engine does not know it.
IfDeviceInfo* viewObjectDevice(HuxInterface* app, const QString& objectName, const char* failure);

// A new command of type C of the engine's message set with one reference; null without an engine or
// a type of that name.
template <class C> C* viewCommand(HuxInterface* app)
{
    IfApp* core = app ? app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    C* cmd = nullptr;
    if (!io || !io->create(&cmd))
        return nullptr;
    return cmd;
}

// Sends cmd to the page's object and waits for it (executeCmd, its failure box over the page); on
// success hands its answer to done. Releases cmd; whether it succeeded.
template <class C, class Done>
bool viewExchange(QWidget* page, HuxInterface* app, IfObjectProxy* proxy, C* cmd, Done done)
{
    proxy->send(cmd);
    const bool ok = executeCmd(cmd, page, app->log());
    if (ok)
        done(cmd->res());
    cmd->release();
    return ok;
}

template <class C> bool viewExchange(QWidget* page, HuxInterface* app, IfObjectProxy* proxy, C* cmd)
{
    return viewExchange(page, app, proxy, cmd, [](const auto&) {});
}

// The newest of a page's repeated requests of type C: send() makes a command marked as repeated (the
// log keeps only a changed failure) and sends it; reported runs on the GUI thread at each report of
// it. Forgotten, the command is released without a cancel: only its answer, also one already queued,
// is no longer wanted. Cancelled, or with its holder destroyed, it is cancelled first.
template <class C> class QPolledRequest
{
public:
    QPolledRequest(HuxInterface* app, std::function<void()> reported)
        : m_app(app)
        , m_reported(std::move(reported))
        , m_callbacks(app ? app->guiThread() : nullptr)
    {
    }
    ~QPolledRequest() { cancel(); }
    QPolledRequest(const QPolledRequest&) = delete;
    QPolledRequest& operator=(const QPolledRequest&) = delete;

    // The command sent last and not forgotten; null when there is none.
    C* pending() const { return m_pending; }

    // Forgets the pending command and sends a new one; nothing pending when none can be made.
    void send(IfObjectProxy* proxy)
    {
        forget();
        C* cmd = proxy ? viewCommand<C>(m_app) : nullptr;
        if (!cmd)
            return;
        m_pending = cmd;
        cmd->setRepeated();
        m_callbacks.connectEmpty(cmd->notifier(), this, &QPolledRequest::onReport);
        proxy->send(cmd);
    }

    // The pending command's later reports are not wanted; it stays pending.
    void stopListening() { m_callbacks.disconnectAll(); }

    // Disconnected before the release, which may free the notifier.
    void forget()
    {
        m_callbacks.disconnectAll();
        if (m_pending)
            m_pending->release();
        m_pending = nullptr;
    }

    void cancel()
    {
        m_callbacks.disconnectAll();
        if (m_pending)
            m_pending->cancel();
        forget();
    }

private:
    void onReport()
    {
        if (m_reported)
            m_reported();
    }

    HuxInterface* const m_app;
    const std::function<void()> m_reported;
    QCoreCallback m_callbacks;
    C* m_pending = nullptr;
};
