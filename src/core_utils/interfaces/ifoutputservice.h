#pragma once

#include "interfaces/ifobjectproxyservice.h"

// The provider face of an output object.
class IfOutputService : public IfObjectProxyService
{
public:
    Q_INTERFACE_ID("{29979F1C-988C-4720-9E57-C6B732F3E496}")

    // The provider reports the state it applied; true when it changed.
    virtual bool setOutputState(bool on) = 0;
};
