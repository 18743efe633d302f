// Preloaded into the real program by huxview_bench: counts the pictures it hands OpenGL, so that the
// bench can tell whether every picture of the streams was shown. A picture is one texture upload of
// at least 320x180 pixels: an RGBA upload (a camera's picture on the RGB path) or three GL_LUMINANCE
// uploads (its planes on the YUV path); the display's small textures (texts, icons) are not counted.
// The counts live in the file that HUX_BENCH_PICTURES names (two 64-bit counters, RGBA then planes),
// mapped shared, which the bench reads while the program runs. OpenGL's functions are reached through
// glXGetProcAddress, as Qt resolves them; the upload's pointer is wrapped there.

#include "preloadedcounts.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

typedef void (*TexSubImage2D)(unsigned target, int level, int x, int y, int width, int height, unsigned format,
    unsigned type, const void* pixels);
typedef void* (*GetProcAddress)(const unsigned char* name);

enum : unsigned { Rgba = 0x1908, Luminance = 0x1909 };

namespace {

TexSubImage2D realUpload;
volatile uint64_t* counts;

void openCounts()
{
    if (!counts)
        counts = mapPreloadedCounts("HUX_BENCH_PICTURES", 2);
}

void count(int width, int height, unsigned format)
{
    if (counts && width >= 320 && height >= 180) {
        if (format == Rgba)
            __atomic_add_fetch(&counts[0], 1, __ATOMIC_RELAXED);
        else if (format == Luminance)
            __atomic_add_fetch(&counts[1], 1, __ATOMIC_RELAXED);
    }
}

void countedUpload(unsigned target, int level, int x, int y, int width, int height, unsigned format,
    unsigned type, const void* pixels)
{
    count(width, height, format);
    realUpload(target, level, x, y, width, height, format, type, pixels);
}

} // namespace

// Called by its symbol.
extern "C" void glTexSubImage2D(unsigned target, int level, int x, int y, int width, int height, unsigned format,
    unsigned type, const void* pixels)
{
    static TexSubImage2D next;
    if (!next)
        next = reinterpret_cast<TexSubImage2D>(dlsym(RTLD_NEXT, "glTexSubImage2D"));
    openCounts();
    count(width, height, format);
    if (next)
        next(target, level, x, y, width, height, format, type, pixels);
}

namespace {

void* wrapped(const unsigned char* name, void* real)
{
    if (real && strcmp(reinterpret_cast<const char*>(name), "glTexSubImage2D") == 0) {
        openCounts();
        realUpload = reinterpret_cast<TexSubImage2D>(real);
        return reinterpret_cast<void*>(countedUpload);
    }
    return real;
}

} // namespace

extern "C" void* glXGetProcAddressARB(const unsigned char* name)
{
    static GetProcAddress next;
    if (!next)
        next = reinterpret_cast<GetProcAddress>(dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
    return wrapped(name, next ? next(name) : nullptr);
}

extern "C" void* glXGetProcAddress(const unsigned char* name)
{
    static GetProcAddress next;
    if (!next)
        next = reinterpret_cast<GetProcAddress>(dlsym(RTLD_NEXT, "glXGetProcAddress"));
    return wrapped(name, next ? next(name) : nullptr);
}
