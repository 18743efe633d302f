#pragma once

#include "interfaces/ifinputservice.h"
#include "callbacks/qobjectproxyobserver.h"

#include <mutex>

// Attaches the provider of one input to its input object.
class QInputServiceObserver : public QObjectProxyObserver
{
public:
    explicit QInputServiceObserver(IfTaskQueue* queue, const QString& device = QString(), int key = 0);
    ~QInputServiceObserver() override;

    bool disconnect() override;
    bool connect(IfObjectProxyService* service) override;

    // Reports the input's state through the input service; nothing while not connected or when the
    // bound object is no input.
    void setState(bool on);

private:
    mutable std::mutex m_mutex;
    QIfPtr<IfObjectProxyService> m_service;
};
