// A small host program of the archive library for tests that need another process or another
// program folder. Commands:
//   instance                       the instance number and registry base key of this program folder
//   load <libstrongbox.so>         loads the library, initialises it, prints its name
//   regwrite <subkey> <name> <text> writes a string value into the registry store
//   regread <subkey> <name>        prints a string value of the registry store
//   take <index.vdb>               claims free files one at a time until none is left; prints them
//   dblog <libstrongbox.so>        sets a log through the loaded library, makes the database engine
//                                  report an error and prints the lines the log received
//   builder <libstrongbox.so> <step>... creates the library's builder (factory kind 2) and runs the
//                                  steps, printing "<step> <status>" for each: open <folder> <create>,
//                                  add <path>, size <path> <mb> <quick>, del <path>, info <path> <mb>
//                                  (also prints the two sizes), close, and hold (prints "ready" and
//                                  waits to be killed)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>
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
    if (cmd == "builder" && argc > 2) {
        void* lib = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return 3;
        auto entry = reinterpret_cast<IDllBase* (*)()>(dlsym(lib, "GetDllIfBase"));
        if (!entry)
            return 4;
        auto* factory = static_cast<IArchiveFactory*>(entry()->GetInterface(strongbox::IID_IArchiveFactory));
        auto* builder = factory ? static_cast<IArchiveBuilder*>(factory->Create(IArchiveFactory::ArchiveBuilder, nullptr))
                                : nullptr;
        if (!builder)
            return 5;
        for (int i = 3; i < argc; ++i) {
            std::string step = argv[i];
            auto arg = [&](int k) { return i + k < argc ? argv[i + k] : ""; };
            int status = 0;
            if (step == "open") {
                status = builder->Open(arg(1), std::atoi(arg(2)), nullptr);
                i += 2;
            } else if (step == "add") {
                status = builder->AddPath(arg(1));
                i += 1;
            } else if (step == "size") {
                status = builder->SetPathSize(arg(1), std::atoll(arg(2)), std::atoi(arg(3)));
                i += 3;
            } else if (step == "del") {
                status = builder->DeletePath(arg(1));
                i += 1;
            } else if (step == "info") {
                int64_t total = 0, remove = 0;
                status = builder->GetPathSizeInfo(arg(1), std::atoll(arg(2)), &total, &remove);
                std::printf("info %d %lld %lld\n", status, static_cast<long long>(total), static_cast<long long>(remove));
                i += 2;
                continue;
            } else if (step == "close") {
                status = builder->Close();
            } else if (step == "hold") {
                std::printf("ready\n");
                std::fflush(stdout);
                for (;;)
                    pause();
            } else {
                return 2;
            }
            std::printf("%s %d\n", step.c_str(), status);
        }
        builder->Release();
        return 0;
    }
    return 2;
}
