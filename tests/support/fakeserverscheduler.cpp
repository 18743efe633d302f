#include "fakeserverscheduler.h"

#include "fakeapp.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifscheduleraction.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "interfaces/ifsettings.h"
#include "scheduler/qscheduler.h"
#include "scheduler/qscheduleractionfactory.h"
#include "scheduler/qscheduleritemfactory.h"
#include "scheduler/items/qscheduleractionsupport.h"

namespace {

const QString NameKey = QStringLiteral("recipientName");
const QString AddressKey = QStringLiteral("recipientAddress");
const QString SubjectKey = QStringLiteral("subject");
const QString TextKey = QStringLiteral("text");

// One e-mail action of a task: its mail lives in the action's settings group, as a server's does.
class MailAction : public IfSchedulerAction
{
public:
    MailAction(FakeServerScheduler::Journal* journal, IfSchedulerTask*, IfSettings* settings, IfTaskScheduler*,
        const QString& id)
        : m_journal(journal)
        , m_settings(settings)
        , m_id(id)
    {
        if (m_settings)
            m_settings->addRef();
    }
    ~MailAction() override
    {
        if (m_settings)
            m_settings->release();
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    QString id() const override { return m_id; }
    QString description() const override
    {
        const QString subject = value(SubjectKey);
        return subject.isEmpty() ? QStringLiteral("Send e-mail (item not configured)")
                                 : QStringLiteral("Send e-mail: %1").arg(subject);
    }
    void start() override { }
    void stop() override { }
    void execute(IfSchedulerEvent*, const QEventParameters&, bool) override { }
    void processCommand(IfCmdBase* command) override
    {
        if (const QIfPtr<IfSmtpSetSchedulerMail> set = schedulerCommandAs<IfSmtpSetSchedulerMail>(command)) {
            const QSmtpMail& mail = set->req().smtpMail;
            if (m_settings) {
                m_settings->setValue(NameKey, mail.smtpRecipientName);
                m_settings->setValue(AddressKey, mail.smtpRecipientMailAddress);
                m_settings->setValue(SubjectKey, mail.smtpMessageSubject);
                m_settings->setValue(TextKey, mail.smtpMessageText);
                m_settings->sync();
            }
            {
                std::lock_guard<std::mutex> lock(m_journal->mutex);
                m_journal->received << QStringLiteral("SmtpSetSchedulerMail");
                m_journal->stored.append({ set->req().taskId, set->req().actionId, mail });
            }
            set->setResult(true);
            return;
        }
        if (const QIfPtr<IfSmtpGetSchedulerMail> get = schedulerCommandAs<IfSmtpGetSchedulerMail>(command)) {
            QSmtpMail& mail = get->res().smtpMail;
            mail.smtpRecipientName = value(NameKey);
            mail.smtpRecipientMailAddress = value(AddressKey);
            mail.smtpMessageSubject = value(SubjectKey);
            mail.smtpMessageText = value(TextKey);
            {
                std::lock_guard<std::mutex> lock(m_journal->mutex);
                m_journal->received << QStringLiteral("SmtpGetSchedulerMail");
            }
            get->setResult(true);
        }
    }

private:
    QString value(const QString& key) const { return m_settings ? m_settings->value(key, QString()).toString() : QString(); }

    FakeServerScheduler::Journal* const m_journal;
    IfSettings* const m_settings;
    const QString m_id;
};

using MailFactory = QSchedulerActionFactory1<FakeServerScheduler::Journal, MailAction, IfSmtpSetSchedulerMail,
    IfSmtpGetSchedulerMail>;

} // namespace

FakeServerScheduler::FakeServerScheduler(FakeApp* app, const QString& device)
    : m_app(app)
    , m_device(device)
{
}

FakeServerScheduler::~FakeServerScheduler()
{
    save();
    if (m_scheduler) {
        m_scheduler->exit();
        m_scheduler->destroy();
    }
    if (m_app && m_app->schedulerItems() == m_registry.get())
        m_app->setSchedulerItems(nullptr);
}

bool FakeServerScheduler::init()
{
    if (m_initialised || !m_app)
        return m_initialised;
    registerSmtpMessages(m_app->ioManager());
    // The scheduler's object, "scheduler..<device>", is a plain proxy as on a server.
    if (IfObjectManager* objects = m_app->objects())
        objects->registerObject(QStringLiteral("scheduler"), QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(m_app)).get());
    m_registry.reset(new QSchedulerItemFactory(m_app));
    m_registry->addCategory(QStringLiteral("email"), QStringLiteral("E-mail"));
    m_registry->addActionFactory(QStringLiteral("email"), QStringLiteral("SmtpAction"),
        new MailFactory(&m_journal, QStringLiteral("Send e-mail"), QStringLiteral("mail"),
            QStringLiteral("SmtpSchedulerConfig")));
    m_app->setSchedulerItems(m_registry.get());
    m_registry->registerCommands();
    m_scheduler = new QScheduler(m_device);
    m_initialised = m_scheduler->init(m_app, QString());
    return m_initialised;
}

bool FakeServerScheduler::load()
{
    if (!m_initialised || m_loaded)
        return m_loaded;
    m_scheduler->load();
    m_loaded = true;
    return true;
}

void FakeServerScheduler::save()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    m_scheduler->save();
}

QStringList FakeServerScheduler::received() const
{
    std::lock_guard<std::mutex> lock(m_journal.mutex);
    return m_journal.received;
}

QList<FakeServerScheduler::Mail> FakeServerScheduler::stored() const
{
    std::lock_guard<std::mutex> lock(m_journal.mutex);
    return m_journal.stored;
}
