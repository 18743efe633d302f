#pragma once

#include "interfaces/ifobjectproxyservice.h"

// The provider face of an input object.
class IfInputService : public IfObjectProxyService
{
public:
    Q_INTERFACE_ID("{7FFED62F-F614-43B6-8DDE-36483DFDBE10}")

    // True when the state changed.
    virtual bool setInputState(bool on) = 0;
};
