#pragma once

#include "channels/qproxyserviceobserver.h"
#include "interfaces/ifoutputservice.h"

// Attaches the provider of one output to its output object.
class QOutputServiceObserver : public QProxyServiceObserver
{
public:
    using QProxyServiceObserver::QProxyServiceObserver;

    // Hands the state the output took to the output service and returns its answer; false while not
    // connected or when the bound object is no output.
    bool setState(bool on);
};
