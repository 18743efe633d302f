#pragma once

#include "interfaces/ifarchivestorage.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>

// A storage observer that keeps every text and answers progress with true until cancelAt progress
// texts have been seen (0: never cancels).
class TestObserver : public IfArchiveStorageObserver
{
public:
    bool progress(const QString& text) override
    {
        QMutexLocker lock(&m_mutex);
        m_progress << text;
        return cancelAt == 0 || m_progress.size() < cancelAt;
    }
    void error(const QString& text) override
    {
        QMutexLocker lock(&m_mutex);
        m_errors << text;
    }
    QStringList progressTexts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_progress;
    }
    QStringList errors() const
    {
        QMutexLocker lock(&m_mutex);
        return m_errors;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_progress.clear();
        m_errors.clear();
    }
    int cancelAt = 0;

private:
    mutable QMutex m_mutex;
    QStringList m_progress;
    QStringList m_errors;
};
