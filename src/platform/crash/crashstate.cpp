#include "crashstate.h"

#include "crashtext.h"

#include <boost/stacktrace/safe_dump_to.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <exception>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace crash {
namespace {

constexpr size_t AltStackSize = 64 * 1024;
constexpr int MaxFrames = 128;
constexpr int MaxModules = 16;
constexpr size_t MapsBufferSize = 512 * 1024;
constexpr size_t SymbolBufferSize = 256 * 1024;
constexpr int TextLimit = 512;
constexpr int SymbolTimeoutMsec = 10000;
constexpr int Signals[] = { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP };

// Everything prepared at install; the crash path only reads it.
struct State
{
    Config config;
    std::vector<char*> restartArgv;
    std::string exePath;
    bool exeIsFixed = false; // ET_EXEC: addresses are the file's own
};

std::atomic<State*> g_state { nullptr };
std::atomic<const std::atomic<int>*> g_logFd { nullptr };
std::atomic<const std::atomic<int>*> g_errorsFd { nullptr };
std::atomic<bool> g_unexpectedExit { false };
std::atomic<bool> g_installed { false };
std::atomic<bool> g_everInstalled { false };
// The thread that runs the crash path, 0 while none does.
std::atomic<long> g_owner { 0 };
// Set by the marker handlers just before their own fault, so that fault continues the path.
std::atomic<bool> g_markerFault { false };
// The expected exit: its probe, and the lines and code it ends with (set before the exit).
std::atomic<bool (*)()> g_exitProbe { nullptr };
std::vector<std::string> g_exitLines;
std::atomic<int> g_exitCode { 0 };
long g_utcOffsetSec = 0;
long long g_startTickMsec = 0;

// Buffers of the crash path, mapped once at the first install.
char* g_maps = nullptr;
char* g_symbols = nullptr;
void* g_frames[MaxFrames + 1];
struct FrameText
{
    char function[TextLimit + 1];
    char line[TextLimit + 1];
    char source[TextLimit + 1];
    char module[TextLimit + 1];
};
FrameText g_frameText[MaxFrames];
unsigned long long g_frameLookup[MaxFrames];

// The stack of this thread, for telling a stack overflow from other faults.
thread_local uintptr_t t_stackLow = 0;
thread_local uintptr_t t_guardSize = 0;

struct AltStack
{
    void* memory = nullptr;
    ~AltStack()
    {
        if (!memory)
            return;
        stack_t current {};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
            stack_t off {};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
            ::munmap(memory, AltStackSize);
        }
        // Another owner took the stack over; it is left to it.
    }
};
thread_local AltStack t_altStack;

long threadId() { return ::syscall(SYS_gettid); }

long long monotonicMsec()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}


int openAppend(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }

[[noreturn]] void dieWith(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::syscall(SYS_tgkill, ::getpid(), threadId(), signal);
    // A signal that was ignored or could not be raised.
    ::_exit(128 + signal);
}

[[noreturn]] void waitForever()
{
    for (;;) {
        timespec second { 1, 0 };
        ::nanosleep(&second, nullptr);
    }
}

// Reads /proc/self/maps into g_maps; returns its length.
size_t readMaps()
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t length = 0;
    while (length < MapsBufferSize - 1) {
        const ssize_t n = ::read(fd, g_maps + length, MapsBufferSize - 1 - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += size_t(n);
    }
    ::close(fd);
    g_maps[length] = 0;
    return length;
}

unsigned long long parseHex(const char*& p, const char* end)
{
    unsigned long long value = 0;
    for (; p < end; ++p) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * 16 + unsigned(digit);
    }
    return value;
}

// Finds the file mapping holding address: its path (copied into module) and the address as the
// file's own symbol reader sees it.
bool findModule(const State& state, const char* maps, size_t length, unsigned long long address, char* module,
    unsigned long long* lookup)
{
    module[0] = 0;
    const char* p = maps;
    const char* end = maps + length;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        const char* q = p;
        const unsigned long long start = parseHex(q, lineEnd);
        ++q;
        const unsigned long long stop = parseHex(q, lineEnd);
        if (address >= start && address < stop) {
            // perms, offset, device, inode, then the path.
            int field = 0;
            while (q < lineEnd && field < 4) {
                while (q < lineEnd && *q == ' ')
                    ++q;
                while (q < lineEnd && *q != ' ')
                    ++q;
                ++field;
            }
            while (q < lineEnd && *q == ' ')
                ++q;
            if (q >= lineEnd || *q != '/')
                return false;
            size_t n = size_t(lineEnd - q);
            if (n > TextLimit)
                n = TextLimit;
            std::memcpy(module, q, n);
            module[n] = 0;
            // The load base is the start of the module's first mapping (offset 0).
            unsigned long long base = start;
            const char* r = maps;
            while (r < end) {
                const char* rEnd = r;
                while (rEnd < end && *rEnd != '\n')
                    ++rEnd;
                const size_t rLength = size_t(rEnd - r);
                if (rLength > n && std::memcmp(rEnd - n, module, n) == 0 && *(rEnd - n - 1) == ' ') {
                    const char* s = r;
                    base = parseHex(s, rEnd);
                    break;
                }
                r = rEnd + 1;
            }
            const bool fixed = state.exeIsFixed && std::strcmp(module, state.exePath.c_str()) == 0;
            *lookup = fixed ? address : address - base;
            return true;
        }
        p = lineEnd + 1;
    }
    return false;
}

void copyText(char* out, const char* from, const char* to)
{
    size_t n = size_t(to - from);
    if (n > TextLimit)
        n = TextLimit;
    std::memcpy(out, from, n);
    out[n] = 0;
}

// Runs addr2line on one module for the frames listed and fills their function, line and source.
void symbolise(const State& state, const char* module, const int* frames, int count, long long deadline)
{
    if (state.config.addr2line.empty() || ::access(state.config.addr2line.c_str(), X_OK) != 0)
        return;
    static char addressText[MaxFrames][24];
    const char* argv[MaxFrames + 8];
    int argc = 0;
    argv[argc++] = state.config.addr2line.c_str();
    argv[argc++] = "-f";
    argv[argc++] = "-C";
    argv[argc++] = "-e";
    argv[argc++] = module;
    for (int i = 0; i < count; ++i) {
        text::Buffer b(addressText[i], sizeof addressText[i]);
        b.add("0x");
        b.hex(g_frameLookup[frames[i]], 1);
        argv[argc++] = addressText[i];
    }
    argv[argc] = nullptr;

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // A raw fork: no atfork handler runs, which could take a lock the crash holds.
    const long pid = ::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 2);
        }
        sigset_t none;
        sigemptyset(&none);
        ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof(long));
        char* noEnvironment[] = { nullptr };
        ::execve(argv[0], const_cast<char**>(argv), noEnvironment);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return;
    }
    size_t length = 0;
    for (;;) {
        const long long left = deadline - monotonicMsec();
        if (left <= 0 || length >= SymbolBufferSize - 1)
            break;
        pollfd poller { pipeFds[0], POLLIN, 0 };
        const int ready = ::poll(&poller, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(pipeFds[0], g_symbols + length, SymbolBufferSize - 1 - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += size_t(n);
    }
    ::close(pipeFds[0]);
    ::kill(pid_t(pid), SIGKILL);
    int status = 0;
    ::waitpid(pid_t(pid), &status, 0);

    // Two lines an address: the function, then "file:line" (maybe " (discriminator n)").
    const char* p = g_symbols;
    const char* end = g_symbols + length;
    for (int i = 0; i < count && p < end; ++i) {
        const char* functionEnd = p;
        while (functionEnd < end && *functionEnd != '\n')
            ++functionEnd;
        if (functionEnd >= end)
            break;
        const char* place = functionEnd + 1;
        const char* placeEnd = place;
        while (placeEnd < end && *placeEnd != '\n')
            ++placeEnd;
        FrameText& out = g_frameText[frames[i]];
        if (!(functionEnd - p == 2 && p[0] == '?' && p[1] == '?')) {
            copyText(out.function, p, functionEnd);
            // A name without its parameter list gets the empty one.
            if (!std::strchr(out.function, '(')) {
                text::Buffer b(out.function + std::strlen(out.function), 3);
                b.add("()");
            }
        }
        const char* cut = place;
        while (cut < placeEnd && *cut != ' ')
            ++cut;
        const char* colon = cut;
        while (colon > place && *colon != ':')
            --colon;
        if (colon > place && !(colon - place == 2 && place[0] == '?' && place[1] == '?')) {
            const char* number = colon + 1;
            if (number < cut && *number != '?' && !(cut - number == 1 && *number == '0')) {
                text::Buffer b(out.line, sizeof out.line);
                b.add("line ");
                b.add(number, size_t(cut - number));
                copyText(out.source, place, colon);
            }
        }
        p = placeEnd + 1;
    }
}

void writeFrameBlocks(const State& state, int fd, int first, int count, unsigned segment, size_t mapsLength)
{
    int modules = 0;
    const char* moduleNames[MaxModules];
    for (int i = first; i < count; ++i) {
        g_frameText[i] = FrameText {};
        const unsigned long long address = reinterpret_cast<unsigned long long>(g_frames[i]);
        // A return address points after its call: look up the call itself.
        const unsigned long long probe = i == first ? address : address - 1;
        if (!findModule(state, g_maps, mapsLength, probe, g_frameText[i].module, &g_frameLookup[i]))
            continue;
        bool known = false;
        for (int m = 0; m < modules; ++m)
            known = known || std::strcmp(moduleNames[m], g_frameText[i].module) == 0;
        if (!known && modules < MaxModules)
            moduleNames[modules++] = g_frameText[i].module;
    }
    const long long deadline = monotonicMsec() + SymbolTimeoutMsec;
    for (int m = 0; m < modules; ++m) {
        int frames[MaxFrames];
        int n = 0;
        for (int i = first; i < count; ++i) {
            if (std::strcmp(g_frameText[i].module, moduleNames[m]) == 0)
                frames[n++] = i;
        }
        symbolise(state, moduleNames[m], frames, n, deadline);
    }
    for (int i = first; i < count; ++i) {
        static char block[4 * TextLimit + 256];
        text::Buffer b(block, sizeof block);
        b.add("\r\naddress  : ");
        b.hex(segment & 0xffff, 4);
        b.add(":");
        b.hex(reinterpret_cast<unsigned long long>(g_frames[i]), 16);
        b.add("\r\nmodule   : ");
        b.add(g_frameText[i].module);
        b.add("\r\nfunction : ");
        b.add(g_frameText[i].function);
        b.add("\r\nline     : ");
        b.add(g_frameText[i].line);
        b.add("\r\nsource   : ");
        b.add(g_frameText[i].source);
        b.add("\r\n");
        writeAll(fd, block, b.size());
    }
}

void putU32(int fd, unsigned value) { writeAll(fd, reinterpret_cast<const char*>(&value), 4); }
void putU64(int fd, unsigned long long value) { writeAll(fd, reinterpret_cast<const char*>(&value), 8); }

// The dump: our own small format, documented in docs/architecture.md. Little-endian:
//   "HUXDUMP1", u32 format 1, u32 signal, i32 code, u32 thread id, u64 fault address,
//   u32 register count, u64 registers (the ucontext's general registers, in its order),
//   u32 frame count, u64 frames, u32 maps length, the text of /proc/self/maps.
bool writeDump(const State& state, int signal, int code, unsigned long long faultAddress, const ucontext_t* context,
    int frameCount, size_t mapsLength)
{
    const int fd = ::open(state.config.dumpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    writeAll(fd, "HUXDUMP1", 8);
    putU32(fd, 1);
    putU32(fd, unsigned(signal));
    putU32(fd, unsigned(code));
    putU32(fd, unsigned(threadId()));
    putU64(fd, faultAddress);
#if defined(__x86_64__)
    if (context) {
        putU32(fd, NGREG);
        for (int i = 0; i < NGREG; ++i)
            putU64(fd, static_cast<unsigned long long>(context->uc_mcontext.gregs[i]));
    } else {
        putU32(fd, 0);
    }
#else
    (void)context;
    putU32(fd, 0);
#endif
    putU32(fd, unsigned(frameCount));
    for (int i = 0; i < frameCount; ++i)
        putU64(fd, reinterpret_cast<unsigned long long>(g_frames[i]));
    putU32(fd, unsigned(mapsLength));
    writeAll(fd, g_maps, mapsLength);
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    return ::close(fd) == 0 && ok;
}

void copyLog(const State& state)
{
    for (const std::string& source : state.config.logCopySources) {
        const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            continue;
        // An existing copy is not overwritten.
        const int out = ::open(state.config.logCopyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0) {
            ::close(in);
            return;
        }
        char buffer[8192];
        bool ok = true;
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            writeAll(out, buffer, size_t(n));
        }
        ::close(in);
        ::close(out);
        if (ok)
            return;
    }
}

// Starts the program again with its arguments, once this process is gone.
void restart(const State& state)
{
    if (!state.config.restart || monotonicMsec() - g_startTickMsec < state.config.graceMsec)
        return;
    int pipeFds[2];
    if (::pipe2(pipeFds, 0) != 0)
        return;
    const long pid = ::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::syscall(SYS_close, pipeFds[1]);
        char byte;
        for (;;) {
            const long n = ::syscall(SYS_read, pipeFds[0], &byte, 1);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        // Nothing of the crashed process stays open in the new one.
        if (::syscall(SYS_close_range, 3, ~0U, 0) != 0) {
            for (int fd = 3; fd < 65536; ++fd)
                ::syscall(SYS_close, fd);
        }
        sigset_t none;
        sigemptyset(&none);
        ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof(long));
        ::syscall(SYS_execve, state.config.restartPath.c_str(), state.restartArgv.data(), environ);
        ::syscall(SYS_exit_group, 127);
    }
    ::close(pipeFds[0]);
    // The write end stays open until this process ends.
}

void crashLog(const char* text) { logLine(true, "CRASH !", "Core", text); }

// The crash path proper: report text, dump, frames, log lines, log copy, restart.
void crashPath(int signal, int code, unsigned long long faultAddress, const ucontext_t* context, const char* name,
    bool stackOverflow)
{
    const State* state = g_state.load();
    if (!state)
        return;
    appendReportLine(name);

    const int collected = int(boost::stacktrace::safe_dump_to(0, g_frames, sizeof g_frames));
    int count = collected < 0 ? 0 : (collected > MaxFrames ? MaxFrames : collected);
    int first = 0;
    unsigned segment = 0;
#if defined(__x86_64__)
    if (context) {
        const auto pc = static_cast<unsigned long long>(context->uc_mcontext.gregs[REG_RIP]);
        segment = unsigned(context->uc_mcontext.gregs[REG_CSGSFS] & 0xffff);
        first = -1;
        for (int i = 0; i < count; ++i) {
            if (reinterpret_cast<unsigned long long>(g_frames[i]) == pc) {
                first = i;
                break;
            }
        }
        if (first < 0) {
            // The unwinder did not pass the signal frame: the faulting address alone.
            g_frames[0] = reinterpret_cast<void*>(pc);
            count = 1;
            first = 0;
        }
    }
#endif
    const size_t mapsLength = readMaps();
    // The dump holds the frames from the faulting one on.
    if (first > 0) {
        std::memmove(g_frames, g_frames + first, sizeof(void*) * size_t(count - first));
        count -= first;
        first = 0;
    }
    const bool dumped = writeDump(*state, signal, code, faultAddress, context, count, mapsLength);

    if (!stackOverflow) {
        const int fd = openAppend(state->config.textPath.c_str());
        if (fd >= 0) {
            writeFrameBlocks(*state, fd, first, count, segment, mapsLength);
            ::close(fd);
        }
    }

    crashLog("!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
    if (dumped) {
        crashLog("Minidump was saved to :");
        crashLog(state->config.dumpPath.c_str());
        crashLog(state->config.textPath.c_str());
    } else {
        crashLog("Error creating minidump");
    }
    crashLog(name);
    crashLog(state->config.buildLine.c_str());

    copyLog(*state);
    restart(*state);
}

bool isStackOverflow(unsigned long long address, const ucontext_t* context)
{
    const long page = 4096;
    if (t_stackLow) {
        const uintptr_t guard = t_guardSize > 65536 ? t_guardSize : 65536;
        if (address < t_stackLow + page && address + guard >= t_stackLow)
            return true;
    }
#if defined(__x86_64__)
    if (context) {
        const auto sp = static_cast<unsigned long long>(context->uc_mcontext.gregs[REG_RSP]);
        if (address <= sp + page && address + 65536 >= sp)
            return true;
    }
#endif
    return false;
}

void onSignal(int signal, siginfo_t* info, void* raw)
{
    const int savedErrno = errno;
    const auto* context = static_cast<const ucontext_t*>(raw);
    const long self = threadId();
    long owner = 0;
    if (!g_owner.compare_exchange_strong(owner, self)) {
        if (owner != self)
            waitForever(); // the first crashing thread ends the process
        if (!g_markerFault.exchange(false))
            dieWith(signal); // a fault inside the crash path
    }
    const int code = info ? info->si_code : 0;
    // A signal sent by a process (kill, raise, abort: si_code <= 0) has no fault address; the field
    // that would hold one holds the sender's process id.
    const bool sent = code <= 0;
    const auto address = info && !sent ? reinterpret_cast<unsigned long long>(info->si_addr) : 0ULL;
    const bool stackOverflow = signal == SIGSEGV && !sent && isStackOverflow(address, context);
    const char* name = exceptionName(signal, code, stackOverflow);
    if (signal == SIGABRT || sent) {
        const char* marker = "signal handler !!!!!!!!!!";
        appendReportLine(marker);
        crashLog(marker);
        if (sent && info) {
            char line[64];
            text::Buffer b(line, sizeof line);
            b.add("Sent by process ");
            b.dec(static_cast<unsigned long long>(info->si_pid));
            appendReportLine(line);
            crashLog(line);
        }
        name = exceptionName(SIGSEGV, SEGV_MAPERR, false);
    }
    crashPath(signal, code, address, context, name, stackOverflow);
    errno = savedErrno;
    dieWith(signal);
}

// The sanitizers must let the deliberate fault through to the handler.
[[noreturn]] __attribute__((noinline, no_sanitize("address", "undefined"))) void fault()
{
    g_markerFault.store(true);
    volatile int* volatile nowhere = nullptr;
    *nowhere = 0;
    ::abort();
}

void onTerminate() { crashWithMarker("terminate !!!!!!!!!!"); }

void onExit()
{
    if (!g_unexpectedExit.load())
        return;
    bool (*probe)() = g_exitProbe.load();
    if (probe && probe())
        endExpected();
    crashWithMarker("exit handler !!!!!!!!!!");
}

void onNewFailure()
{
    const char* text = "Failed new ( out of memory ) !";
    appendReportLine(text);
    logLine(true, "", "Core", "");
    logLine(true, "WARNING !", "Core", text);
    // Returning would make new try again for ever.
    throw std::bad_alloc();
}

} // namespace

const char* exceptionName(int signal, int code, bool stackOverflow)
{
    switch (signal) {
    case SIGSEGV:
        return stackOverflow ? "EXCEPTION_STACK_OVERFLOW" : "EXCEPTION_ACCESS_VIOLATION";
    case SIGBUS:
        return code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF:
            return "EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV:
            return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF:
            return "EXCEPTION_FLT_OVERFLOW";
        case FPE_FLTUND:
            return "EXCEPTION_FLT_UNDERFLOW";
        case FPE_FLTRES:
            return "EXCEPTION_FLT_INEXACT_RESULT";
        case FPE_FLTINV:
            return "EXCEPTION_FLT_INVALID_OPERATION";
        case FPE_FLTSUB:
            return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
        default:
            return "UNKNOWN EXCEPTION";
        }
    case SIGILL:
        return code == ILL_PRVOPC ? "EXCEPTION_PRIV_INSTRUCTION" : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGTRAP:
        return code == TRAP_TRACE ? "EXCEPTION_SINGLE_STEP" : "EXCEPTION_BREAKPOINT";
    case SIGABRT:
        return "EXCEPTION_ACCESS_VIOLATION";
    default:
        return "UNKNOWN EXCEPTION";
    }
}

void appendReportLine(const char* text)
{
    const State* state = g_state.load();
    if (!state)
        return;
    const int fd = openAppend(state->config.textPath.c_str());
    if (fd < 0)
        return;
    // On the stack: the new handler may run in several threads at once.
    char line[TextLimit + 3];
    text::Buffer b(line, sizeof line);
    b.add(text, std::strlen(text) > TextLimit ? TextLimit : std::strlen(text));
    b.add("\r\n");
    writeAll(fd, line, b.size());
    ::close(fd);
}

void logLine(bool warning, const char* source, const char* category, const char* text)
{
    // The engine log writes no line for an empty text.
    if (!text || !*text)
        return;
    char line[2 * TextLimit + 128];
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    text::Buffer b(line, sizeof line);
    text::logHead(b, static_cast<long long>(now.tv_sec) + g_utcOffsetSec, source, category);
    b.add(text, std::strlen(text) > TextLimit ? TextLimit : std::strlen(text));
    b.add("\r\n");
    const std::atomic<int>* sets[2] = { g_logFd.load(), warning ? g_errorsFd.load() : nullptr };
    for (const std::atomic<int>* set : sets) {
        const int fd = set ? set->load() : -1;
        if (fd >= 0)
            writeAll(fd, line, b.size());
    }
}

void install(const Config& config)
{
    auto* state = new State;
    state->config = config;
    for (std::string& argument : state->config.restartArguments)
        state->restartArgv.push_back(&argument[0]);
    state->restartArgv.push_back(nullptr);
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        state->exePath.assign(exe, size_t(n));
        const int fd = ::open(state->exePath.c_str(), O_RDONLY | O_CLOEXEC);
        Elf64_Ehdr header {};
        if (fd >= 0 && ::read(fd, &header, sizeof header) == ssize_t(sizeof header))
            state->exeIsFixed = header.e_type == ET_EXEC;
        if (fd >= 0)
            ::close(fd);
    }
    if (!g_maps) {
        g_maps = static_cast<char*>(
            ::mmap(nullptr, MapsBufferSize + SymbolBufferSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (g_maps == MAP_FAILED) {
            g_maps = nullptr;
            delete state;
            return;
        }
        g_symbols = g_maps + MapsBufferSize;
    }
    // The previous name set is left in place: a handler may still be reading it.
    g_state.store(state);

    const time_t now = ::time(nullptr);
    tm local {};
    ::localtime_r(&now, &local);
    g_utcOffsetSec = local.tm_gmtoff;
    g_startTickMsec = monotonicMsec();

    // The unwinder loads what it needs at its first use, not in the crash.
    boost::stacktrace::safe_dump_to(0, g_frames, sizeof g_frames);

    const bool first = !g_everInstalled.exchange(true);
    prepareThread();
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : Signals)
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
    std::set_new_handler(onNewFailure);
    if (first)
        std::atexit(onExit);
    g_logFd.store(config.logDescriptor);
    g_errorsFd.store(config.errorsDescriptor);
    g_unexpectedExit.store(true);
    g_installed.store(true);
}

void uninstall()
{
    g_unexpectedExit.store(false);
    g_logFd.store(nullptr);
    g_errorsFd.store(nullptr);
    g_installed.store(false);
}

bool isInstalled() { return g_installed.load(); }

void endExpected()
{
    // Once only: a second thread that gets here waits for the first one's end.
    static std::atomic<bool> ending { false };
    if (ending.exchange(true))
        for (;;)
            ::pause();
    for (const std::string& line : g_exitLines)
        logLine(true, "WARNING !", "Core", line.c_str());
    ::_exit(g_exitCode.load());
}

void setExpectedExit(bool (*probe)(), const std::vector<std::string>& lines, int code)
{
    g_exitProbe.store(nullptr);
    g_exitLines = lines;
    g_exitCode.store(code);
    g_exitProbe.store(probe);
}

void prepareThread()
{
    if (!g_everInstalled.load())
        return;
    if (!t_stackLow) {
        pthread_attr_t attributes;
        if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
            void* low = nullptr;
            size_t size = 0;
            size_t guard = 0;
            ::pthread_attr_getstack(&attributes, &low, &size);
            ::pthread_attr_getguardsize(&attributes, &guard);
            t_stackLow = reinterpret_cast<uintptr_t>(low);
            t_guardSize = guard;
            ::pthread_attr_destroy(&attributes);
        }
    }
    stack_t current {};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return; // one is set already (ours, or a sanitizer's)
    void* memory = ::mmap(nullptr, AltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = AltStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, AltStackSize);
        return;
    }
    t_altStack.memory = memory;
}

void crashWithMarker(const char* marker, bool logMarker)
{
    long owner = 0;
    const long self = threadId();
    if (!g_owner.compare_exchange_strong(owner, self)) {
        if (owner != self)
            waitForever();
        dieWith(SIGSEGV);
    }
    appendReportLine(marker);
    if (logMarker)
        crashLog(marker);
    fault();
}

void crashNow()
{
    long owner = 0;
    const long self = threadId();
    if (!g_owner.compare_exchange_strong(owner, self)) {
        if (owner != self)
            waitForever();
        dieWith(SIGSEGV);
    }
    fault();
}

long long installTickMsec() { return g_startTickMsec; }

} // namespace crash

// Our own pure-call handler: the report names the call's caller among its frames.
extern "C" void __cxa_pure_virtual()
{
    if (crash::isInstalled())
        crash::crashWithMarker("pure call handler !!!!!!!!!!");
    static const char text[] = "pure virtual method called\n";
    [[maybe_unused]] ssize_t written = ::write(2, text, sizeof text - 1);
    std::terminate();
}
