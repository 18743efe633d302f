#include "qapplog.h"

#include "ifapplog.h"

namespace {
const QString Category = QStringLiteral("Gui");
}

QAppLog::QAppLog(QObject* parent)
    : QObject(parent)
{
}

void QAppLog::info(const QString& text, const QString& argument)
{
    if (m_log)
        m_log->info(text, argument.isEmpty() ? Category : argument, Category);
}

void QAppLog::info(const QString& text) { info(text, QString()); }

void QAppLog::warning(const QString& text, const QString& argument)
{
    if (m_log)
        m_log->warning(text, argument.isEmpty() ? Category : argument, Category);
}
