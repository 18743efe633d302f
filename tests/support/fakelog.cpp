#include "fakelog.h"

#include "ifmsg.h"

bool FakeLog::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfAppLog, IfUnknownInterface>(this, iid, out);
}

void FakeLog::info(const QString& text, const QString& source, const QString& category)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.append(Line { false, text, source, category });
}

void FakeLog::warning(const QString& text, const QString& source, const QString& category)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.append(Line { true, text, source, category });
}

void FakeLog::logCommand(IfCmdBase* cmd)
{
    Command entry;
    entry.cmd = cmd;
    if (cmd) {
        entry.name = QByteArray(cmd->name());
        entry.state = cmd->state();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.append(entry);
}

QList<FakeLog::Line> FakeLog::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

QList<FakeLog::Line> FakeLog::warnings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<Line> result;
    for (const Line& line : m_lines)
        if (line.warning)
            result.append(line);
    return result;
}

QList<FakeLog::Command> FakeLog::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

int FakeLog::commandCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands.size();
}

bool FakeLog::contains(const QString& text) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Line& line : m_lines)
        if (line.text.contains(text))
            return true;
    return false;
}

void FakeLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
    m_commands.clear();
    m_events.clear();
}

void FakeLog::makeEvent(QDvrEvent* event, int severity, int type, IfCmdBase*)
{
    if (!event)
        return;
    *event = QDvrEvent();
    event->time1 = event->time2 = event->localTime1 = event->localTime2 = 1000;
    event->severity = severity;
    event->type = type;
}

void FakeLog::postEvent(const QDvrEvent& event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.append(event);
}

QList<QDvrEvent> FakeLog::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}
