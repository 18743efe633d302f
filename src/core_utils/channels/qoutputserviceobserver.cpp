#include "channels/qoutputserviceobserver.h"

bool QOutputServiceObserver::setState(bool on)
{
    const QIfPtr<IfOutputService> output = boundService<IfOutputService>();
    return output && output->setOutputState(on);
}
