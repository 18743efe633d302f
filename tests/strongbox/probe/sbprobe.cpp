// A small host program of the archive library for tests that need another process or another
// program folder. Commands:
//   instance                       the instance number and registry base key of this program folder
//   load <libstrongbox.so>         loads the library, initialises it, prints its name
//   regwrite <subkey> <name> <text> writes a string value into the registry store
//   regread <subkey> <name>        prints a string value of the registry store
//   take <index.vdb>               claims free files one at a time until none is left; prints them
//   dblog <libstrongbox.so>        sets a log through the loaded library, makes the database engine
//                                  report an error and prints the lines the log received
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include <strongbox/strongbox.h>

#include "index/carchlocationindex2.h"
#include "settings/cregstorage.h"
#include <sqlite3.h>
#include <vector>
#include "settings/modulesettings.h"
#include "text.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::string cmd = argv[1];
    if (cmd == "instance") {
        strongbox::selectRegistryBaseKey();
        std::printf("%d %s\n", strongbox::instanceNumber(), strongbox::registryBaseKey().c_str());
        return 0;
    }
    if (cmd == "load" && argc > 2) {
        void* lib = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return 3;
        auto entry = reinterpret_cast<IDllBase* (*)()>(dlsym(lib, "GetDllIfBase"));
        if (!entry)
            return 4;
        IDllBase* base = entry();
        base->Initialize();
        std::printf("%s\n", archiveos::utf16ToUtf8(base->Name()).c_str());
        return 0;
    }
    if (cmd == "regwrite" && argc > 4) {
        strongbox::CRegStorage reg(argv[2]);
        return reg.WriteStringA(argv[3], argv[4]) ? 0 : 1;
    }
    if (cmd == "regread" && argc > 3) {
        strongbox::CRegStorage reg(argv[2]);
        char text[4096];
        if (!reg.ReadStringA(argv[3], text, sizeof text))
            return 1;
        std::printf("%s\n", text);
        return 0;
    }
    if (cmd == "take" && argc > 2) {
        auto* index = new strongbox::CArchLocationIndex2;
        index->SetFileName(argv[2]);
        if (!index->Open(0, 1))
            return 1;
        IArchive::FILE_STRUCT f{};
        while (index->QueryForward(strongbox::ChannelFree, 0, 1, &f, 1) == 1)
            std::printf("%lld\n", static_cast<long long>(f.time));
        index->Close();
        delete index;
        return 0;
    }
    if (cmd == "dblog" && argc > 2) {
        struct Log : IAppLog {
            HRESULT QueryInterface(const GUID&, void**) noexcept override { return E_NOINTERFACE; }
            uint32_t AddRef() noexcept override { return 1; }
            uint32_t Release() noexcept override { return 1; }
            int32_t Write(int32_t, const char* text, const char*, const char*) noexcept override
            {
                lines.push_back(text ? text : "");
                return 1;
            }
            int32_t Event(int32_t, const char16_t*, int32_t, const char*, int32_t, int32_t, int32_t, int32_t, int32_t,
                          int32_t, int32_t) noexcept override
            {
                return 0;
            }
            std::vector<std::string> lines;
        } log;
        void* lib = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return 3;
        auto entry = reinterpret_cast<IDllBase* (*)()>(dlsym(lib, "GetDllIfBase"));
        IDllLogEx* logEx = nullptr;
        if (!entry || entry()->QueryInterface(strongbox::IID_IDllLogEx, reinterpret_cast<void**>(&logEx)) != S_OK)
            return 4;
        logEx->SetLog(&log);
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "SELECT * FROM no_such_table", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        logEx->SetLog(nullptr);
        for (const auto& l : log.lines)
            std::printf("%s\n", l.c_str());
        return 0;
    }
    return 2;
}
