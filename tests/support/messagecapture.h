#pragma once

#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

// Collects the Qt messages (warnings and above; debug messages too when asked) written while it
// lives, instead of the installed handler. One capture at a time per process.
class QtMessageCapture
{
public:
    explicit QtMessageCapture(bool withDebug = false)
        : m_withDebug(withDebug)
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&QtMessageCapture::handler);
    }
    ~QtMessageCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }
    bool containsStart(const QString& start) const
    {
        for (const QString& text : texts())
            if (text.startsWith(start))
                return true;
        return false;
    }

private:
    static QtMessageCapture*& instance()
    {
        static QtMessageCapture* current = nullptr;
        return current;
    }
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        QtMessageCapture* self = instance();
        if (!self || (type == QtDebugMsg && !self->m_withDebug))
            return;
        QMutexLocker lock(&self->m_mutex);
        self->m_texts << text;
    }

    const bool m_withDebug;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_texts;
};
