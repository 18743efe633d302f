// The virtual controllers' control lines on hostile input: a line is read as one command or
// refused; what is read stays within the ranges of the platform layer, and its name is never empty,
// longer than 31 characters or padded.

#include "qpcjoysticks.h"
#include "qvirtualjoystickcontrol.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), int(size));
    const QVirtualJoystickCommand command = QVirtualJoystickCommand::parse(line);
    using C = QVirtualJoystickCommand;
    switch (command.kind) {
    case C::Invalid:
        break;
    case C::Plug:
        if (command.index < 0 || command.index > QPcJoysticks::AxisCount || command.value < 0
            || command.value > QPcJoysticks::MaxButtons || command.name.isEmpty() || command.name.size() > 31
            || command.name.trimmed() != command.name)
            std::abort();
        break;
    case C::Axis:
        if (command.handle < 0 || command.index < 0 || command.index >= QPcJoysticks::AxisCount
            || command.value < -32768 || command.value > 32767)
            std::abort();
        break;
    case C::Button:
        if (command.handle < 0 || command.index < 0 || command.index >= QPcJoysticks::MaxButtons
            || (command.value != 0 && command.value != 1))
            std::abort();
        break;
    case C::Unplug:
        if (command.handle < 0)
            std::abort();
        break;
    }
    if (command.kind != C::Invalid && line.size() > QVirtualJoystickControl::MaxLine)
        std::abort();
    return 0;
}
