#pragma once

#include "qassert.h"

#include <QtCore/QStringList>

#include <mutex>

// Collects the assertion texts logged while it lives (one capture at a time per process).
class QAssertCapture
{
public:
    QAssertCapture()
    {
        m_previous = qSetAssertSink(&QAssertCapture::sink);
        std::lock_guard<std::mutex> lock(s_mutex);
        instance() = this;
    }
    ~QAssertCapture()
    {
        qSetAssertSink(m_previous);
        std::lock_guard<std::mutex> lock(s_mutex);
        instance() = nullptr;
    }
    QAssertCapture(const QAssertCapture&) = delete;
    QAssertCapture& operator=(const QAssertCapture&) = delete;

    QStringList texts() const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return m_texts;
    }
    // Whether some logged text starts with the given condition text ("Q_ASSERTL(m_init)").
    bool contains(const QString& condition) const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        for (const QString& t : m_texts)
            if (t.startsWith(condition + QLatin1String(" failed at ")))
                return true;
        return false;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return m_texts.size();
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        m_texts.clear();
    }

private:
    static QAssertCapture*& instance()
    {
        static QAssertCapture* current = nullptr;
        return current;
    }
    static void sink(const char* text, const char*, int)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (QAssertCapture* self = instance())
            self->m_texts << QString::fromUtf8(text);
    }

    // One for the process, standard rather than Qt's so that a thread checker sees it: it guards
    // the current capture too, which any thread's assertion reads.
    static inline std::mutex s_mutex;
    QStringList m_texts;
    QAssertSink m_previous = nullptr;
};
