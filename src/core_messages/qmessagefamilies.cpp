#include "qmessagefamilies.h"

#include "alarmsystem/qalarmsystemmessages.h"
#include "bolid/qbolidmessages.h"
#include "door/qdoormessages.h"
#include "dvrevents/qdvreventsmessages.h"
#include "lpr/qlprmessages.h"
#include "pos/qposmessages.h"
#include "serial/qserialmessages.h"
#include "vca/qvcamessages.h"

void registerMessageFamilies(IfIoManager* manager)
{
    if (!manager)
        return;
    registerPosMessages(manager);
    registerVcaMessages(manager);
    registerSerialMessages(manager);
    registerLprMessages(manager);
    registerDoorMessages(manager);
    registerBolidMessages(manager);
    registerDvrEventsMessages(manager);
    registerAlarmSystemMessages(manager);
}
