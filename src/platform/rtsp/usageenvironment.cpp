#include "usageenvironment.h"

#include <QtCore/QDebug>
#include <QtCore/QList>

#include <cstring>

namespace rtsp {

UsageEnvironment::UsageEnvironment(TaskScheduler& scheduler)
    : m_scheduler(scheduler)
{
}

UsageEnvironment::~UsageEnvironment() = default;

void UsageEnvironment::setResultErrMsg(const QByteArray& text, int error)
{
    char buffer[256] = {};
    // The GNU variant returns the text, which may or may not be the buffer.
    const char* description = strerror_r(error, buffer, sizeof buffer);
    m_result = text + (description ? description : "");
}

UsageEnvironment& UsageEnvironment::operator<<(const char* text)
{
    append(text ? QByteArray(text) : QByteArray());
    return *this;
}

UsageEnvironment& UsageEnvironment::operator<<(int value)
{
    append(QByteArray::number(value));
    return *this;
}

UsageEnvironment& UsageEnvironment::operator<<(unsigned value)
{
    append(QByteArray::number(value));
    return *this;
}

UsageEnvironment& UsageEnvironment::operator<<(double value)
{
    append(QByteArray::number(value, 'g', 6));
    return *this;
}

UsageEnvironment& UsageEnvironment::operator<<(void* pointer)
{
    append(QByteArray::number(quintptr(pointer), 16));
    return *this;
}

void UsageEnvironment::append(const QByteArray& text)
{
    m_line += text;
    QList<QByteArray> parts = m_line.split('\n');
    m_line = parts.takeLast();
    for (const QByteArray& line : parts)
        writeLine(line.trimmed());
}

void UsageEnvironment::writeLine(const QByteArray& line) { qInfo().noquote() << QString::fromLatin1(line); }

} // namespace rtsp
