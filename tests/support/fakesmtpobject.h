#pragma once

// A server's mail object (for example "object.smtp..centralServer") answering the five e-mail
// commands: the stored SMTP settings, a queue of the mails SmtpSendMail accepted, and the scheduler
// mails keyed by task and action id (an action never stored answers an empty mail). Only
// administrators of its device are served; others get status 4. Locally created commands pass, as
// every engine object lets them. It needs a registry with the e-mail family registered.
//
// Where it differs from a real mail object: it sends nothing, and keeps nothing on disk.

#include "callbacks/qobjectproxyobserver.h"
#include "smtp/qsmtpmessages.h"

#include <QtCore/QMap>
#include <QtCore/QPair>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeSmtpObject
{
public:
    explicit FakeSmtpObject(IfTaskQueue* queue, const QString& device = QStringLiteral("centralServer"));
    ~FakeSmtpObject();

    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    void setConfiguration(const QSmtpConfiguration& configuration);
    QSmtpConfiguration configuration() const;
    QList<QSmtpMail> queuedMails() const;
    void setSchedulerMail(const QString& taskId, const QString& actionId, const QSmtpMail& mail);
    QSmtpMail schedulerMail(const QString& taskId, const QString& actionId) const;
    bool hasSchedulerMail(const QString& taskId, const QString& actionId) const;
    // Every further command of that registry name fails with the status.
    void failCommand(const QString& name, int status);
    QStringList received() const;

private:
    bool begin(IfCmd* cmd);
    void onGetConfiguration(int, IfSmtpGetConfiguration* cmd);
    void onSetConfiguration(int, IfSmtpSetConfiguration* cmd);
    void onSendMail(int, IfSmtpSendMail* cmd);
    void onSetSchedulerMail(int, IfSmtpSetSchedulerMail* cmd);
    void onGetSchedulerMail(int, IfSmtpGetSchedulerMail* cmd);

    mutable std::mutex m_mutex;
    QSmtpConfiguration m_configuration;
    QList<QSmtpMail> m_queue;
    QMap<QPair<QString, QString>, QSmtpMail> m_schedulerMails;
    QMap<QString, int> m_failures;
    QStringList m_received;
    QObjectProxyObserver m_observer;
};
