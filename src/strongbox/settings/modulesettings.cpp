#include "modulesettings.h"

#include <atomic>
#include <cpuid.h>
#include <mutex>

#include "files.h"
#include "ini.h"

namespace strongbox {

namespace {
std::mutex g_keyLock;
std::string g_baseKey = "Software\\VESKO\\Lumivor-S\\2.0";
std::atomic<int32_t> g_processor{0};

std::string settingsFile(const std::string& folder) { return folder + "/kols.ini"; }
} // namespace

int32_t readSettingIn(const std::string& folder, const char* key, int32_t def)
{
    return archiveos::iniReadInt(settingsFile(folder), "KOLS", key, def);
}

int32_t readSetting(const char* key, int32_t def) { return readSettingIn(archiveos::programFolder(), key, def); }

int32_t instanceNumberFor(const std::string& folder)
{
    int32_t n = readSettingIn(folder, "kols.instance", -1);
    if (n == -1) {
        n = 0;
        std::string tail = folder.size() >= 13 ? folder.substr(folder.size() - 13) : folder;
        if (tail == "QUARTZHOLLOW2")
            n = 1;
        else if (tail == "QUARTZHOLLOW3")
            n = 2;
        else if (tail == "QUARTZHOLLOW4")
            n = 3;
    }
    return n < 0 ? 0 : n > 3 ? 3 : n;
}

int32_t instanceNumber() { return instanceNumberFor(archiveos::programFolder()); }

std::string baseKeyOfInstance(int32_t instance)
{
    static const char* keys[] = {"Software\\VESKO\\Lumivor-S\\2.0", "Software\\VESKO\\Lumivor-S\\2.1",
                                 "Software\\VESKO\\Lumivor-S\\2.2", "Software\\VESKO\\Lumivor-S\\2.3"};
    return keys[instance < 0 ? 0 : instance > 3 ? 3 : instance];
}

void selectRegistryBaseKeyFor(const std::string& folder)
{
    std::string key = baseKeyOfInstance(instanceNumberFor(folder));
    std::lock_guard<std::mutex> lock(g_keyLock);
    g_baseKey = key;
}

void selectRegistryBaseKey() { selectRegistryBaseKeyFor(archiveos::programFolder()); }

std::string registryBaseKey()
{
    std::lock_guard<std::mutex> lock(g_keyLock);
    return g_baseKey;
}

CpuFeatures detectCpuFeatures()
{
    CpuFeatures f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        f.mmx = d & (1u << 23);
        f.sse = d & (1u << 25);
        f.sse2 = d & (1u << 26);
    }
    return f;
}

int32_t chooseProcessor(int32_t forced, int32_t maximum, int32_t detectedType, const CpuFeatures& cpu)
{
    int32_t type = forced;
    if (type == 0) {
        type = detectedType;
        if (!(detectedType >= 4 || detectedType == 2) && (cpu.mmx || cpu.sse || cpu.sse2))
            type = cpu.sse2 ? 6 : cpu.sse ? 5 : 2;
    }
    if (maximum != 0 && type >= maximum)
        type = maximum;
    return type;
}

void chooseProcessorTypeFor(const std::string& folder)
{
    const std::string file = settingsFile(folder);
    int32_t forced = archiveos::iniReadInt(file, "HARDWARE", "force_processor", 0);
    int32_t maximum = archiveos::iniReadInt(file, "HARDWARE", "max_processor", 0);
    // Without a dispatching library there is no type of its own to ask for: the cpuid flags decide.
    g_processor.store(chooseProcessor(forced, maximum, 0, detectCpuFeatures()));
}

void chooseProcessorType() { chooseProcessorTypeFor(archiveos::programFolder()); }

int32_t selectedProcessorType() { return g_processor.load(); }

} // namespace strongbox
