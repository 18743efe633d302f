#pragma once

#include "ifunknown.h"

#include <QtCore/QString>

// The central-server controller, offered by the engine plugin "DvrController". Only the part the
// device manager reads is declared here; the controller's other operations join it with the plugin.
class IfDvrController : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{8B905BDD-BBDE-4570-957B-FBE5B1246AD7}")

    // The central server's tree as XML: "item" elements with "text", "icon" and "object" (groups
    // have objects beginning with "group."); empty when there is none.
    virtual QString tree(int flags) = 0;
};
