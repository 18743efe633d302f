// Names from stored layouts and drops: a grid area's stored or dropped view name, and the channel
// name of a camera or audio action id with its live form.
#include "actions/qaudiochannelactions.h"
#include "channels/qchannelinfo.h"
#include "layouts/qgridlayoutviewnames.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));

    // No accepted name makes a grid view; an accepted drop is one line and a hostable name.
    if (isHostableAreaViewName(text) && (text.isEmpty() || text.section(QLatin1Char('.'), 0, 0) == QLatin1String("WindowMainView")))
        __builtin_trap();
    if (isViewNameDropText(text)
        && (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || !isHostableAreaViewName(text)))
        __builtin_trap();

    // The live form keeps type, device and number, drops the archive, and is its own live form.
    QChannelInfo before;
    const bool parsed = before.parse(text);
    const QString live = QAudioAction::liveChannelName(text);
    if (!parsed) {
        if (live != text)
            __builtin_trap();
        return 0;
    }
    QChannelInfo after;
    if (!after.parse(live) || after.archive || after.archiveIndex != 0 || after.type != before.type
        || after.device != before.device || after.number != before.number)
        __builtin_trap();
    if (QAudioAction::liveChannelName(live) != live)
        __builtin_trap();
    return 0;
}
