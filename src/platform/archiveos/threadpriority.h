#pragma once

namespace archiveos {

// Asks for a nice value `steps` below the calling thread's own. A refusal (no CAP_SYS_NICE, or a
// limit) is not an error for the caller; the first refusal in the process is reported through
// `refused` once.
bool raiseThreadPriority(int steps, void (*refused)(const char* text));

} // namespace archiveos
