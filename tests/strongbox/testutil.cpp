#include "testutil.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "files.h"

namespace sbtest {

TempDir::TempDir() { m_path = archiveos::uniqueFolder("sbtest_"); }

TempDir::~TempDir()
{
    if (!m_path.empty()) {
        run("chmod -R u+w " + quote(m_path) + " 2>/dev/null");
        archiveos::deleteFolderTree(m_path);
    }
}

RunResult run(const std::string& command)
{
    RunResult r{-1, {}};
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        r.out.append(buffer, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

} // namespace sbtest

namespace sbtest {
std::string sbfiles(const std::string& args)
{
    RunResult r = run("/usr/bin/python3 " + quote(SBFILES_PY) + " " + args);
    return r.status == 0 ? r.out : std::string();
}
} // namespace sbtest
