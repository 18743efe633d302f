#pragma once

#include "dvrevents/qdvreventsmessages.h"
#include "ifapplog.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <mutex>

// A capturing engine log: keeps every information and warning line and every command handed to
// logCommand. Thread-safe, so racing completions can be counted.
class FakeLog : public IfAppLog
{
public:
    struct Line
    {
        bool warning = false;
        QString text;
        QString source;
        QString category;
    };
    // A snapshot taken at the call; cmd is not referenced and may be gone later.
    struct Command
    {
        IfCmdBase* cmd = nullptr;
        QByteArray name;
        int state = 0;
    };

    bool queryInterface(const QGuid& iid, void** out) override;
    void info(const QString& text, const QString& source, const QString& category) override;
    void warning(const QString& text, const QString& source, const QString& category) override;
    void logCommand(IfCmdBase* cmd) override;
    // makeEvent stamps severity and type with a fixed time (1000 ms after 1970) and no channel;
    // postEvent keeps the event.
    void makeEvent(QDvrEvent* event, int severity, int type, IfCmdBase* cmd) override;
    void postEvent(const QDvrEvent& event) override;
    QList<QDvrEvent> events() const;

    QList<Line> lines() const;
    QList<Line> warnings() const;
    QList<Command> commands() const;
    int commandCount() const;
    // Whether some line (of either kind) holds the text.
    bool contains(const QString& text) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QList<Line> m_lines;
    QList<Command> m_commands;
    QList<QDvrEvent> m_events;
};
