#pragma once

// The library's settings file "kols.ini" beside the host program, its instance number, the
// registry base key chosen from it and the processor type.

#include <cstdint>
#include <string>

namespace strongbox {

// Group "KOLS" of kols.ini in the program folder (or in `folder`), read afresh on every call.
int32_t readSetting(const char* key, int32_t def);
int32_t readSettingIn(const std::string& folder, const char* key, int32_t def);

// 0..3: "kols.instance", else from the last 13 characters of the program folder's name.
int32_t instanceNumber();
int32_t instanceNumberFor(const std::string& folder);

// Sets the process-wide base key from the instance number; every later registry storage copies it.
void selectRegistryBaseKey();
void selectRegistryBaseKeyFor(const std::string& folder);
std::string registryBaseKey();
std::string baseKeyOfInstance(int32_t instance);

// The processor-type choice of group "HARDWARE" (force_processor, max_processor): detected from
// cpuid and kept; nothing dispatches on it in this build.
struct CpuFeatures {
    bool mmx = false, sse = false, sse2 = false;
};
CpuFeatures detectCpuFeatures();
int32_t chooseProcessor(int32_t forced, int32_t maximum, int32_t detectedType, const CpuFeatures& cpu);
void chooseProcessorType();
void chooseProcessorTypeFor(const std::string& folder);
int32_t selectedProcessorType();

} // namespace strongbox
