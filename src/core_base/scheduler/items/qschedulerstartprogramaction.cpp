#include "scheduler/items/qschedulerstartprogramaction.h"

#include "scheduler/items/qscheduleractionsupport.h"

#include "core_messages/scheduler/qschedulermessages.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifsettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

namespace {
const char* const Context = "QSchedulerStartProgramAction";
const QString NameKey = QStringLiteral("programName");
const QString ArgsKey = QStringLiteral("programArgs");

// The quotes that kept a part with blanks together on a split command line are not part of it.
QString unquoted(const QString& part)
{
    if (part.size() >= 2 && part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"')))
        return part.mid(1, part.size() - 2);
    return part;
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The program must not read our input or write into the engine's console.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}
}

QSchedulerStartProgramAction::QSchedulerStartProgramAction(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler*, const QString& itemId)
    : m_app(app)
    , m_task(task)
    , m_settings(settings)
    , m_id(itemId)
{
    Q_UNUSED(m_task)
    if (m_settings) {
        m_settings->addRef();
        m_programName = m_settings->value(NameKey, QString()).toString();
        m_programArgs = m_settings->value(ArgsKey, QStringList()).toStringList();
    }
}

QSchedulerStartProgramAction::~QSchedulerStartProgramAction()
{
    if (m_settings)
        m_settings->release();
}

bool QSchedulerStartProgramAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

QString QSchedulerStartProgramAction::description() const
{
    if (m_programName.isEmpty())
        return QCoreApplication::translate(Context, "Start program (item not configured)");
    return QCoreApplication::translate(Context, "Start program: %1").arg(m_programName);
}

QStringList QSchedulerStartProgramAction::commandLine(
    const QString& programName, const QStringList& programArgs, const QEventParameters& parameters)
{
    // The configured name may carry leading options or a quoted path, split as a command line would
    // be; that split sees only the configured text, never a substituted value.
    QStringList configured = QProcess::splitCommand(programName);
    const QString program
        = configured.isEmpty() ? QString() : substituteEventParameters(configured.takeFirst(), parameters);
    for (const QString& arg : programArgs)
        configured << unquoted(arg);
    QStringList line { program };
    for (const QString& part : qAsConst(configured)) {
        const QString value = substituteEventParameters(part, parameters);
        if (value.isEmpty() && !part.isEmpty())
            continue;
        line << value;
    }
    return line;
}

void QSchedulerStartProgramAction::execute(IfSchedulerEvent*, const QEventParameters& parameters, bool)
{
    if (m_programName.isEmpty())
        return;
    QStringList line = commandLine(m_programName, m_programArgs, parameters);
    const QString program = line.takeFirst();
    const QString text = line.isEmpty() ? program : program + QLatin1Char(' ') + line.join(QLatin1Char(' '));
    const bool started = !program.isEmpty() && startDetached(program, line);
    IfAppLog* log = m_app ? m_app->log() : nullptr;
    if (!log)
        return;
    const QString source = QStringLiteral("Scheduler");
    const QString category = QStringLiteral("Core");
    if (started)
        log->info(QStringLiteral("Program started: `%1`").arg(text), source, category);
    else
        log->warning(QStringLiteral("Can't run program: `%1`").arg(text), source, category);
}

void QSchedulerStartProgramAction::processCommand(IfCmdBase* command)
{
    if (const QIfPtr<IfSchedulerSetStartProgram> set
        = schedulerCommandAs<IfSchedulerSetStartProgram>(command)) {
        if (!schedulerStore(m_settings,
                { { NameKey, set->req().programName }, { ArgsKey, set->req().programArgs } }, set.get()))
            return;
        m_programName = set->req().programName;
        m_programArgs = set->req().programArgs;
        set->setResult(true);
        return;
    }
    if (const QIfPtr<IfSchedulerGetStartProgram> get
        = schedulerCommandAs<IfSchedulerGetStartProgram>(command)) {
        get->res().programName = m_programName;
        get->res().programArgs = m_programArgs;
        get->setResult(true);
    }
}
