#include "channels/qinputserviceobserver.h"

void QInputServiceObserver::setState(bool on)
{
    // Looked up at each call: the bound object may be a plain input or a zone or sensor.
    if (const QIfPtr<IfInputService> input = boundService<IfInputService>())
        input->setInputState(on);
}
