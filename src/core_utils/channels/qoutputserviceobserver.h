#pragma once

#include "interfaces/ifoutputservice.h"
#include "callbacks/qobjectproxyobserver.h"

#include <mutex>

// Attaches the provider of one output to its output object.
class QOutputServiceObserver : public QObjectProxyObserver
{
public:
    explicit QOutputServiceObserver(IfTaskQueue* queue, const QString& device = QString(), int key = 0);
    ~QOutputServiceObserver() override;

    bool disconnect() override;
    bool connect(IfObjectProxyService* service) override;

    // Hands the state the output took to the output service and returns its answer; false while not
    // connected or when the bound object is no output.
    bool setState(bool on);

private:
    mutable std::mutex m_mutex;
    QIfPtr<IfObjectProxyService> m_service;
};
