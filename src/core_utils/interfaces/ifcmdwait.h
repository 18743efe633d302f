#pragma once

class IfCmdBase;

// Blocks until a command that was sent has completed; the GUI implements it with a modal dialog.
class IfCmdWait
{
public:
    virtual ~IfCmdWait() = default;
    // Whether the command completed successfully.
    virtual bool wait(IfCmdBase* cmd) = 0;
};
