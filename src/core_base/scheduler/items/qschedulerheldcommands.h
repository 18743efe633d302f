#pragma once

class IfCmdBase;

// The configuration commands an item keeps after processCommand returns, because it completes them
// later from an answer it waits for (a Get that asks the device). The scheduler answers 9 only for a
// command that is still open and that no item holds. An item holds a command from the moment it
// decides to wait until it completes or cancels it.
void schedulerHoldCommand(IfCmdBase* command);
void schedulerReleaseCommand(IfCmdBase* command);
bool schedulerHoldsCommand(IfCmdBase* command);
