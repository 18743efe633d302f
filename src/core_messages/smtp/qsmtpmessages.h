#pragma once

// The e-mail family: the SMTP settings of a server, a test mail for its queue, and the mail of a task
// scheduler's e-mail action. Answered by the servers' mail objects. XML prefix "smtp_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

class IfIoManager;

// The SMTP server a server sends its mail through; connectionType "SSL", "TLS" or anything else for
// an unencrypted connection. The retry timers are minutes.
struct QSmtpConfiguration
{
    QString host;
    qint32 port = 25;
    QString userName;
    QString password;
    QString connectionType = QStringLiteral("TCP");
    QString senderMailAddress;
    QString senderName;
    QString recipientMailAddress;
    QString recipientName;
    qint32 retryCount = 5;
    qint32 timer1 = 1;
    qint32 timer2 = 30;
    qint32 timer3 = 60;

    Q_DECLARE_RECORD(QSmtpConfiguration)
    template <class V> void fields(V& v)
    {
        v("host", host), v("port", port), v("userName", userName), v("password", password);
        v("connectionType", connectionType), v("senderMailAddress", senderMailAddress);
        v("senderName", senderName), v("recipientMailAddress", recipientMailAddress);
        v("recipientName", recipientName), v("retryCount", retryCount), v("timer1", timer1);
        v("timer2", timer2), v("timer3", timer3);
    }
};

// One mail; empty server, port and account fields stand for the stored settings, empty recipient
// fields for the default recipient.
struct QSmtpMail
{
    QString smtpServerAddress;
    qint32 smtpServerPort = 0;
    QString smtpUser;
    QString smtpPassword;
    QString smtpSenderMailAddress;
    QString smtpSenderName;
    QString smtpRecipientMailAddress;
    QString smtpRecipientName;
    QString smtpMessageSubject;
    QString smtpMessageText;
    QList<QByteArray> smtpAttachement;
    qint32 smtpType = 0;

    Q_DECLARE_RECORD(QSmtpMail)
    template <class V> void fields(V& v)
    {
        v("smtpServerAddress", smtpServerAddress), v("smtpServerPort", smtpServerPort), v("smtpUser", smtpUser);
        v("smtpPassword", smtpPassword), v("smtpSenderMailAddress", smtpSenderMailAddress);
        v("smtpSenderName", smtpSenderName), v("smtpRecipientMailAddress", smtpRecipientMailAddress);
        v("smtpRecipientName", smtpRecipientName), v("smtpMessageSubject", smtpMessageSubject);
        v("smtpMessageText", smtpMessageText), v("smtpAttachement", smtpAttachement), v("smtpType", smtpType);
    }
};

struct QSmtpGetConfigurationReq
{
    Q_DECLARE_RECORD(QSmtpGetConfigurationReq)
    template <class V> void fields(V&) { }
};

struct QSmtpGetConfigurationRes
{
    QSmtpConfiguration smtpConfiguration;

    Q_DECLARE_RECORD(QSmtpGetConfigurationRes)
    template <class V> void fields(V& v) { v("smtpConfiguration", smtpConfiguration); }
};

struct QSmtpSetConfigurationReq
{
    QSmtpConfiguration smtpConfiguration;

    Q_DECLARE_RECORD(QSmtpSetConfigurationReq)
    template <class V> void fields(V& v) { v("smtpConfiguration", smtpConfiguration); }
};

struct QSmtpSetConfigurationRes
{
    Q_DECLARE_RECORD(QSmtpSetConfigurationRes)
    template <class V> void fields(V&) { }
};

struct QSmtpSendMailReq
{
    QSmtpMail smtpMail;

    Q_DECLARE_RECORD(QSmtpSendMailReq)
    template <class V> void fields(V& v) { v("smtpMail", smtpMail); }
};

struct QSmtpSendMailRes
{
    Q_DECLARE_RECORD(QSmtpSendMailRes)
    template <class V> void fields(V&) { }
};

struct QSmtpSetSchedulerMailReq
{
    QString taskId;
    QString actionId;
    QSmtpMail smtpMail;

    Q_DECLARE_RECORD(QSmtpSetSchedulerMailReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId), v("smtpMail", smtpMail); }
};

struct QSmtpSetSchedulerMailRes
{
    Q_DECLARE_RECORD(QSmtpSetSchedulerMailRes)
    template <class V> void fields(V&) { }
};

struct QSmtpGetSchedulerMailReq
{
    QString taskId;
    QString actionId;

    Q_DECLARE_RECORD(QSmtpGetSchedulerMailReq)
    template <class V> void fields(V& v) { v("taskId", taskId), v("actionId", actionId); }
};

struct QSmtpGetSchedulerMailRes
{
    QSmtpMail smtpMail;

    Q_DECLARE_RECORD(QSmtpGetSchedulerMailRes)
    template <class V> void fields(V& v) { v("smtpMail", smtpMail); }
};

Q_DECLARE_CMD(SmtpGetConfiguration, "{E15BB949-F2EA-41FE-A57C-072B37FB45A9}", QSmtpGetConfigurationReq,
    QSmtpGetConfigurationRes)
Q_DECLARE_CMD(SmtpSetConfiguration, "{8027A855-96DD-4F1F-BC94-FE01E6454316}", QSmtpSetConfigurationReq,
    QSmtpSetConfigurationRes)
Q_DECLARE_CMD(SmtpSendMail, "{D64DBB40-7222-4C51-9C16-3D57B3D14CBE}", QSmtpSendMailReq, QSmtpSendMailRes)
Q_DECLARE_CMD(SmtpSetSchedulerMail, "{83A9A0D6-3D67-4DB1-839B-945B81410653}", QSmtpSetSchedulerMailReq,
    QSmtpSetSchedulerMailRes)
Q_DECLARE_CMD(SmtpGetSchedulerMail, "{80D4DC88-181A-409A-9BAE-3F262F52BE2B}", QSmtpGetSchedulerMailReq,
    QSmtpGetSchedulerMailRes)

// Registers the five commands in the order above.
void registerSmtpMessages(IfIoManager* manager);
