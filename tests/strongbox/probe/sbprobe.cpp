// A small host program of the archive library for tests that need another process or another
// program folder. Commands:
//   instance                       the instance number and registry base key of this program folder
//   load <libstrongbox.so>         loads the library, initialises it, prints its name
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include <strongbox/strongbox.h>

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
    return 2;
}
