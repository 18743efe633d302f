#pragma once

#include <QtCore/QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace freeport_detail {

// Whether port of 127.0.0.1 could be bound at this moment (0: the kernel's choice); the port bound.
inline quint16 bindable(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    quint16 bound = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        bound = ntohs(a.sin_port);
    ::close(fd);
    return bound;
}

// The marks of the ports this process was handed, in folder: each an open file locked for as long
// as the process lives, so that the test that claimed a port holds it while the program it starts
// has yet to listen, and two tests started side by side are never handed the same one (two roads'
// programs once took one HTTP port, and one of them could not listen). A mark counts only while it
// is locked: one left by a process that ended without its destructors (killed, aborted) is taken
// by the next test that asks for its port. At the process's end its marks are removed, and the
// folder with the last of them, so that a run leaves nothing in its temporary folder (nor in the
// system's one, where a run started by hand without a TMPDIR of its own puts them).
class PortMarks
{
public:
    explicit PortMarks(std::string folder)
        : m_folder(std::move(folder))
    {
    }
    PortMarks(const PortMarks&) = delete;
    PortMarks& operator=(const PortMarks&) = delete;
    // A mark is removed while it is still locked: whoever opened it meanwhile finds, once it has the
    // lock, that the name no longer leads to its file, and takes another port. A forked child that
    // ends (a death test's) leaves its parent's marks alone.
    ~PortMarks()
    {
        for (const Held& held : m_held) {
            if (held.owner != ::getpid())
                continue;
            ::unlink(held.mark.c_str());
            ::close(held.fd);
        }
        ::rmdir(m_folder.c_str());
    }

    // Whether port is claimed for this process now. A folder that takes no marks claims every port.
    bool claim(quint16 port)
    {
        const std::string mark = m_folder + "/" + std::to_string(port);
        // The folder goes with the last mark of a process that ends: it is made again for the next.
        for (int attempt = 0; attempt < 5; ++attempt) {
            ::mkdir(m_folder.c_str(), 0700);
            const int fd = ::open(mark.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue;
                return true;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const bool held = errno == EWOULDBLOCK;
                ::close(fd);
                return !held;
            }
            struct stat opened {};
            struct stat named {};
            if (::fstat(fd, &opened) != 0 || ::stat(mark.c_str(), &named) != 0 || opened.st_ino != named.st_ino
                || opened.st_dev != named.st_dev) {
                ::close(fd);
                return false;
            }
            std::lock_guard<std::mutex> guard(m_lock);
            m_held.push_back({ mark, fd, ::getpid() });
            return true;
        }
        return true;
    }

private:
    struct Held
    {
        std::string mark;
        int fd;
        pid_t owner;
    };
    const std::string m_folder;
    std::mutex m_lock;
    std::vector<Held> m_held;
};

// The run's folder of marks: in its temporary folder (./test.sh gives each run its own).
inline std::string portMarkFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/hux-test-ports";
}

inline bool claimed(quint16 port)
{
    static PortMarks marks(portMarkFolder());
    return marks.claim(port);
}

} // namespace freeport_detail

// A TCP port of 127.0.0.1 nobody listens on at the moment of the call and no other test of the run
// was handed; 0 when none could be had.
// It is taken below the kernel's ephemeral range (32768 and up here): a port from that range, free
// when asked, could become the local end of another program's outgoing connection before the
// program under test listened on it, which then failed to listen (seen with every road at once).
inline quint16 freeLoopbackPort()
{
    static std::atomic<unsigned> calls { 0 };
    std::mt19937 pick(unsigned(::getpid()) * 2654435761u + calls.fetch_add(1) * 40503u
        + unsigned(std::random_device {}()));
    std::uniform_int_distribution<int> range(10000, 32767);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const quint16 port = quint16(range(pick));
        if (freeport_detail::claimed(port) && freeport_detail::bindable(port) == port)
            return port;
    }
    return freeport_detail::bindable(0);
}
