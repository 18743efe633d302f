// PTZ action ids come from stored shortcuts, tool areas and quick-access lists: any text must parse
// into a number and a channel that is the id's own tail.
#include "actions/qptzactions.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString id = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QPtzActionId preset = QPtzActionId::preset(id);
    const QPtzActionId command = QPtzActionId::command(id);
    const QPtzActionId channel = QPtzActionId::channelOnly(id);
    if (!id.endsWith(preset.channel) || !id.endsWith(command.channel) || !id.endsWith(channel.channel))
        abort();
    if (preset.recall != id.contains(QLatin1String("recall")))
        abort();
    if (preset.number != command.number || channel.number != 0)
        abort();
    return 0;
}
