#pragma once

#include "qassert.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

// Collects the assertion texts logged while it lives (one capture at a time per process).
class QAssertCapture
{
public:
    QAssertCapture() { m_previous = qSetAssertSink(&QAssertCapture::sink); instance() = this; }
    ~QAssertCapture()
    {
        qSetAssertSink(m_previous);
        instance() = nullptr;
    }
    QAssertCapture(const QAssertCapture&) = delete;
    QAssertCapture& operator=(const QAssertCapture&) = delete;

    QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }
    // Whether some logged text starts with the given condition text ("Q_ASSERTL(m_init)").
    bool contains(const QString& condition) const
    {
        QMutexLocker lock(&m_mutex);
        for (const QString& t : m_texts)
            if (t.startsWith(condition + QLatin1String(" failed at ")))
                return true;
        return false;
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts.size();
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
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
        if (QAssertCapture* self = instance()) {
            QMutexLocker lock(&self->m_mutex);
            self->m_texts << QString::fromUtf8(text);
        }
    }

    mutable QMutex m_mutex;
    QStringList m_texts;
    QAssertSink m_previous = nullptr;
};
