#include "services/qapplog.h"

#include "ifapplog.h"

namespace {
const QString Source = QStringLiteral("Gui");
}

QAppLog::QAppLog(QObject* parent)
    : QObject(parent)
{
}

void QAppLog::init(IfUnknownInterface* engineLog)
{
    // The engine log is not reference-counted: the engine root keeps it for the GUI's whole life.
    IfAppLog* found = nullptr;
    m_log = engineLog && engineLog->query(&found) ? found : nullptr;
}

void QAppLog::write(const QString& text, const QString& category) { write(text, category, Source); }

void QAppLog::write(const QString& text) { write(text, QString(), Source); }

void QAppLog::write(const QString& text, const QString& category, const QString& source)
{
    if (m_log)
        m_log->info(text, source, category);
}

void QAppLog::error(const QString& text, const QString& category)
{
    if (m_log)
        m_log->warning(text, Source, category);
}

void QAppLog::error(const QString& text) { error(text, QString()); }
