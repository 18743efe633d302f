#pragma once

#include "ifunknown.h"

// The embedded HTTP/HTTPS API server, as the plugin manager hands it out.
class IfHttpServer : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{A9B61461-310B-4F5E-996F-886404BC9CCD}")
};
