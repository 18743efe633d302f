#include "texts/qdoortexts.h"

#include "door/qdoormessages.h"
#include "texts/qstatetexts.h"

QString doorEventStateText(const QDoorEvent& event)
{
    return event.stateString.isEmpty() ? doorStateText(event.state) : event.stateString;
}
