#include "copyprogress.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace archiveos {

namespace {
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd != -1)
            ::close(fd);
    }
};

// One step by the kernel; -1 with errno when it cannot copy between these files.
ssize_t kernelStep(int in, int out, size_t n) { return ::copy_file_range(in, nullptr, out, nullptr, n, 0); }

ssize_t plainStep(int in, int out, std::vector<char>& buffer, size_t n)
{
    ssize_t got;
    do
        got = ::read(in, buffer.data(), n);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return got;
    for (ssize_t put = 0; put < got;) {
        ssize_t w = ::write(out, buffer.data() + put, size_t(got - put));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return -1;
        put += w;
    }
    return got;
}
} // namespace

int copyFileWithProgress(const std::string& from, const std::string& to, const CopyProgress& progress, int& error)
{
    error = 0;
    Fd in, out;
    in.fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in.fd == -1 || ::fstat(in.fd, &st) != 0) {
        error = errno;
        return -1;
    }
    out.fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out.fd == -1) {
        error = errno;
        return -1;
    }
    auto fail = [&](int e, int result) {
        ::close(out.fd);
        out.fd = -1;
        ::unlink(to.c_str());
        error = e;
        return result;
    };
    const int64_t total = int64_t(st.st_size);
    int64_t done = 0;
    bool kernel = true;
    std::vector<char> buffer;
    if (progress && !progress(total, done))
        return fail(0, -3);
    for (;;) {
        ssize_t n = -1;
        if (kernel) {
            n = kernelStep(in.fd, out.fd, size_t(CopyStep));
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                kernel = false;
                buffer.resize(size_t(CopyStep));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
        } else {
            n = plainStep(in.fd, out.fd, buffer, size_t(CopyStep));
        }
        if (n < 0)
            return fail(errno ? errno : EIO, -1);
        if (n == 0)
            break;
        done += n;
        if (progress && !progress(total, done))
            return fail(0, -3);
    }
    if (::close(out.fd) != 0) {
        out.fd = -1;
        return fail(errno, -1);
    }
    out.fd = -1;
    return 0;
}

} // namespace archiveos
