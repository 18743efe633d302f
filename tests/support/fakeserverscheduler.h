#pragma once

#include "smtp/qsmtpmessages.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <mutex>

class FakeApp;
class QScheduler;
class QSchedulerItemFactory;

// The task scheduler of a fake server's device: the engine's own scheduler, so that the task editor's
// commands are answered as a server answers them, with the one action type of the servers this
// program has no engine side for, the e-mail action "SmtpAction" ("Send e-mail", dialog
// "SmtpSchedulerConfig", category "E-mail"). Its actions keep their mail in the task's settings and
// answer SmtpGetSchedulerMail and SmtpSetSchedulerMail; like every scheduler command, only an
// administrator of the device gets an answer.
//
//     FakeServerScheduler scheduler(central.app(), "centralServer");
//     scheduler.init();       // before the server starts: "Task scheduler" joins the device's tree
//     central.start();        // connects the server's settings
//     scheduler.load();       // reads the stored tasks and serves "object.scheduler..<device>"
class FakeServerScheduler
{
public:
    struct Mail
    {
        QString taskId;
        QString actionId;
        QSmtpMail mail;
    };
    // What the actions share with the test, on the server's thread and the test's.
    struct Journal
    {
        mutable std::mutex mutex;
        QStringList received; // the mail commands' names, in order
        QList<Mail> stored; // every SmtpSetSchedulerMail, in order
    };

    FakeServerScheduler(FakeApp* app, const QString& device);
    ~FakeServerScheduler();
    FakeServerScheduler(const FakeServerScheduler&) = delete;
    FakeServerScheduler& operator=(const FakeServerScheduler&) = delete;

    bool init();
    bool load();
    // Disconnects and drops the tasks (they stay in the settings); the destructor does it too.
    void save();

    QStringList received() const;
    QList<Mail> stored() const;

private:
    FakeApp* const m_app;
    const QString m_device;
    Journal m_journal;
    std::unique_ptr<QSchedulerItemFactory> m_registry;
    QScheduler* m_scheduler = nullptr;
    bool m_initialised = false;
    bool m_loaded = false;
};
