#include "qdoortexts.h"

#include "door/qdoormessages.h"
#include "qstatetexts.h"

QString doorEventStateText(const QDoorEvent& event)
{
    return event.stateString.isEmpty() ? doorStateText(event.state) : event.stateString;
}
