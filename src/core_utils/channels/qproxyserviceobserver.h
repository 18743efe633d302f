#pragma once

#include "callbacks/qobjectproxyobserver.h"

#include <mutex>

// An object proxy observer that keeps the bound object's proxy service while connected, for a
// provider that reports to its object (an input's or an output's state).
class QProxyServiceObserver : public QObjectProxyObserver
{
public:
    explicit QProxyServiceObserver(IfTaskQueue* queue, const QString& device = QString(), int key = 0);
    ~QProxyServiceObserver() override;

    bool disconnect() override;
    bool connect(IfObjectProxyService* service) override;

protected:
    // The bound object's face If, looked up at each call; null while not connected or when the object
    // has none.
    template <class If> QIfPtr<If> boundService() const
    {
        QIfPtr<IfObjectProxyService> service;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            service = m_service;
        }
        return service.query<If>();
    }

private:
    mutable std::mutex m_mutex;
    QIfPtr<IfObjectProxyService> m_service;
};
