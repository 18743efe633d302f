#pragma once

#include "channels/qproxyserviceobserver.h"
#include "interfaces/ifinputservice.h"

// Attaches the provider of one input to its input object.
class QInputServiceObserver : public QProxyServiceObserver
{
public:
    using QProxyServiceObserver::QProxyServiceObserver;

    // Reports the input's state through the input service; nothing while not connected or when the
    // bound object is no input.
    void setState(bool on);
};
