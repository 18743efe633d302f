#pragma once

// The configuration pages' bench: the plate views' bench with the server's configuration object
// "object.lpr.config..srv.1" and the local scheduler "scheduler..hux", each served by a fake provider
// that answers from the test's state and keeps every request; the dialogs the pages run go through a
// runner the test sets, and the pages' own boxes are recorded.

#include "../lprkit.h"
#include "qassert.h"
#include "qlprhooks.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtWidgets/QDialog>

#include <atomic>

namespace lprconfigkit {

inline const QString ConfigObject = QStringLiteral("object.lpr.config..") + lprkit::Device;
inline const QString Scheduler = QStringLiteral("scheduler..hux");

// Counts the failed checks the code under test reports.
struct AssertCounter
{
    static std::atomic<int>& count()
    {
        static std::atomic<int> n { 0 };
        return n;
    }
    static void sink(const char*, const char*, int) { ++count(); }
    AssertCounter()
    {
        count() = 0;
        previous = qSetAssertSink(&sink);
    }
    ~AssertCounter() { qSetAssertSink(previous); }
    QAssertSink previous = nullptr;
};

struct ConfigBench : lprkit::LprBench
{
    std::unique_ptr<FakeIoProvider> config;
    std::unique_ptr<FakeIoProvider> scheduler;

    // Answers, statuses (IfCmdBase states) and what was asked; under the bench's mutex.
    QGetLprConfigRes lprConfig;
    int getStatus = IfCmdBase::Success;
    int setStatus = IfCmdBase::Success;
    QList<QSetLprConfigReq> sets;
    int getCount = 0;
    QLprGetNumberOkConfigRes numberOk;
    int numberOkGetStatus = IfCmdBase::Success;
    int numberOkSetStatus = IfCmdBase::Success;
    QList<QLprSetNumberOkConfigReq> numberOkSets;
    QLprEvent testPlate;
    int linkedStatus = IfCmdBase::Success;
    QList<QLprGetLinkedEventReq> linked;
    QGetLprSchedulerEventRes eventItem;
    int eventGetStatus = IfCmdBase::Success;
    int eventSetStatus = IfCmdBase::Success;
    QList<QGetLprSchedulerEventReq> eventGets;
    QList<QSetLprSchedulerEventReq> eventSets;
    QLprGetSchedulerActionRes actionItem;
    int actionGetStatus = IfCmdBase::Success;
    int actionSetStatus = IfCmdBase::Success;
    QList<QLprGetSchedulerActionReq> actionGets;
    QList<QLprSetSchedulerActionReq> actionSets;

    // The pages' own boxes ("title: text") and how each is answered.
    QStringList boxes;
    // Runs each dialog a page opens; the default rejects it at once.
    std::function<int(QDialog*)> runner;

    ConfigBench()
    {
        registry.registerObject(
            QStringLiteral("scheduler"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        config = std::make_unique<FakeIoProvider>(&providerQueue, lprkit::Device);
        config->bind(&registry, ConfigObject);
        config->setReply([this](IfMsgBase* m) { answerConfig(m); });
        scheduler = std::make_unique<FakeIoProvider>(&providerQueue, QStringLiteral("hux"));
        scheduler->bind(&registry, Scheduler);
        scheduler->setReply([this](IfMsgBase* m) { answerScheduler(m); });
        settle();
        QLprHooks::setDialogRunner([this](QDialog* d) { return runner ? runner(d) : int(QDialog::Rejected); });
        QLprHooks::setMessageBox([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons) {
            boxes << title + QStringLiteral(": ") + text;
            return QMessageBox::Ok;
        });
    }
    ~ConfigBench()
    {
        QLprHooks::setDialogRunner({});
        QLprHooks::setMessageBox({});
        config.reset();
        scheduler.reset();
    }

    template <class I, class F> static bool handle(IfMsgBase* m, F&& f)
    {
        I* cmd = nullptr;
        if (!m->queryInterface(I::IID, reinterpret_cast<void**>(&cmd)) || !cmd)
            return false;
        const int status = f(cmd);
        if (status == IfCmdBase::Success)
            cmd->setResult(true);
        else
            cmd->setError(status);
        cmd->release();
        return true;
    }

    void answerConfig(IfMsgBase* m)
    {
        std::lock_guard<std::mutex> lock(mutex);
        handle<IfLprGetConfig>(m, [this](IfLprGetConfig* c) {
            ++getCount;
            c->res() = lprConfig;
            return getStatus;
        }) || handle<IfLprSetConfig>(m, [this](IfLprSetConfig* c) {
            sets << c->req();
            if (setStatus == IfCmdBase::Success) {
                // Stateful: a later read gives what was stored.
                lprConfig.path = c->req().path;
                lprConfig.countries = c->req().countries;
                lprConfig.channels = c->req().channels;
                lprConfig.lprEngine = c->req().lprEngine;
            }
            return setStatus;
        }) || handle<IfLprGetNumberOkConfig>(m, [this](IfLprGetNumberOkConfig* c) {
            c->res() = numberOk;
            return numberOkGetStatus;
        }) || handle<IfLprSetNumberOkConfig>(m, [this](IfLprSetNumberOkConfig* c) {
            numberOkSets << c->req();
            return numberOkSetStatus;
        }) || handle<IfLprGetLinkedEvent>(m, [this](IfLprGetLinkedEvent* c) {
            linked << c->req();
            c->res().event = testPlate;
            return linkedStatus;
        });
    }

    void answerScheduler(IfMsgBase* m)
    {
        std::lock_guard<std::mutex> lock(mutex);
        handle<IfLprGetSchedulerEvent>(m, [this](IfLprGetSchedulerEvent* c) {
            eventGets << c->req();
            c->res() = eventItem;
            return eventGetStatus;
        }) || handle<IfLprSetSchedulerEvent>(m, [this](IfLprSetSchedulerEvent* c) {
            eventSets << c->req();
            return eventSetStatus;
        }) || handle<IfLprGetSchedulerAction>(m, [this](IfLprGetSchedulerAction* c) {
            actionGets << c->req();
            c->res() = actionItem;
            return actionGetStatus;
        }) || handle<IfLprSetSchedulerAction>(m, [this](IfLprSetSchedulerAction* c) {
            actionSets << c->req();
            return actionSetStatus;
        });
    }

    template <class T> QList<T> take(QList<T>& list)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(list, {});
    }
};

// A record as JSON text, to compare records and show where they differ.
template <class T> QString json(const T& record)
{
    return QString::fromUtf8(QJsonDocument(toJson(record)).toJson(QJsonDocument::Compact));
}

inline QLprChannelInfo named(int number, const QString& name)
{
    QLprChannelInfo c;
    c.number = number;
    c.name = name;
    return c;
}

inline QLprDeviceInfo deviceInfo(const QString& id, const QString& name, QList<qint32> cameras, QStringList names)
{
    QLprDeviceInfo d;
    d.id = id;
    d.name = name;
    d.cameras = cameras;
    d.cameraNames = names;
    return d;
}

} // namespace lprconfigkit
