#include "qsmtpmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("smtp_messages")

Q_DEFINE_RECORD(QSmtpConfiguration)
Q_DEFINE_RECORD(QSmtpMail)
Q_DEFINE_RECORD(QSmtpGetConfigurationReq)
Q_DEFINE_RECORD(QSmtpGetConfigurationRes)
Q_DEFINE_RECORD(QSmtpSetConfigurationReq)
Q_DEFINE_RECORD(QSmtpSetConfigurationRes)
Q_DEFINE_RECORD(QSmtpSendMailReq)
Q_DEFINE_RECORD(QSmtpSendMailRes)
Q_DEFINE_RECORD(QSmtpSetSchedulerMailReq)
Q_DEFINE_RECORD(QSmtpSetSchedulerMailRes)
Q_DEFINE_RECORD(QSmtpGetSchedulerMailReq)
Q_DEFINE_RECORD(QSmtpGetSchedulerMailRes)

Q_DEFINE_CMD(SmtpGetConfiguration, 0)
Q_DEFINE_CMD(SmtpSetConfiguration, 0)
Q_DEFINE_CMD(SmtpSendMail, 0)
Q_DEFINE_CMD(SmtpSetSchedulerMail, 0)
Q_DEFINE_CMD(SmtpGetSchedulerMail, 0)

void registerSmtpMessages(IfIoManager* manager)
{
    qRegisterMessages<QSmtpGetConfiguration, QSmtpSetConfiguration, QSmtpSendMail, QSmtpSetSchedulerMail,
        QSmtpGetSchedulerMail>(manager);
}
