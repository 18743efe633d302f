#pragma once

// Sets TZ for one test and restores the previous zone (the C library reads it again at once).

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <ctime>

class ZoneScope
{
public:
    explicit ZoneScope(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};
