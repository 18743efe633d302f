// Preloaded into ffplay by huxview_bench: counts the pictures it hands SDL, as huxview_pictures.cpp
// counts ours, so that both sides' pictures are counted the same way. ffplay's status line counts
// only the pictures it drops as late; when its clock falls behind the wall clock under load it shows
// fewer pictures than the stream has without counting a drop, so the stream's rate less its drops
// is no count. A picture is one texture update of at least 320x180 pixels (SDL_UpdateTexture,
// SDL_UpdateYUVTexture or SDL_UpdateNVTexture, of the texture's whole size when no rectangle is
// given); ffplay's small textures (subtitles) are not counted. The count lives in the file that
// FFPLAY_BENCH_PICTURES names (one 64-bit counter, shared by every ffplay of a side), mapped shared,
// which the bench reads while the players run.

#include "preloadedcounts.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>

// SDL's own declarations, for the few calls wrapped here.
struct SDL_Texture;
struct SDL_Rect
{
    int x, y, w, h;
};
typedef int (*QueryTexture)(SDL_Texture* texture, uint32_t* format, int* access, int* w, int* h);
typedef int (*UpdateTexture)(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
typedef int (*UpdateYuvTexture)(SDL_Texture* texture, const SDL_Rect* rect, const uint8_t* y, int yPitch,
    const uint8_t* u, int uPitch, const uint8_t* v, int vPitch);
typedef int (*UpdateNvTexture)(SDL_Texture* texture, const SDL_Rect* rect, const uint8_t* y, int yPitch,
    const uint8_t* uv, int uvPitch);

namespace {

volatile uint64_t* counts;

void openCounts()
{
    if (!counts)
        counts = mapPreloadedCounts("FFPLAY_BENCH_PICTURES", 1);
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Counted once the update succeeded.
void count(SDL_Texture* texture, const SDL_Rect* rect, int result)
{
    static const QueryTexture query = next<QueryTexture>("SDL_QueryTexture");
    openCounts();
    if (result != 0 || !counts)
        return;
    int w = 0, h = 0;
    if (rect) {
        w = rect->w;
        h = rect->h;
    } else if (!query || query(texture, nullptr, nullptr, &w, &h) != 0) {
        return;
    }
    if (w >= 320 && h >= 180)
        __atomic_add_fetch(&counts[0], 1, __ATOMIC_RELAXED);
}

} // namespace

extern "C" int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    static const UpdateTexture real = next<UpdateTexture>("SDL_UpdateTexture");
    const int result = real ? real(texture, rect, pixels, pitch) : -1;
    count(texture, rect, result);
    return result;
}

extern "C" int SDL_UpdateYUVTexture(SDL_Texture* texture, const SDL_Rect* rect, const uint8_t* y, int yPitch,
    const uint8_t* u, int uPitch, const uint8_t* v, int vPitch)
{
    static const UpdateYuvTexture real = next<UpdateYuvTexture>("SDL_UpdateYUVTexture");
    const int result = real ? real(texture, rect, y, yPitch, u, uPitch, v, vPitch) : -1;
    count(texture, rect, result);
    return result;
}

extern "C" int SDL_UpdateNVTexture(SDL_Texture* texture, const SDL_Rect* rect, const uint8_t* y, int yPitch,
    const uint8_t* uv, int uvPitch)
{
    static const UpdateNvTexture real = next<UpdateNvTexture>("SDL_UpdateNVTexture");
    const int result = real ? real(texture, rect, y, yPitch, uv, uvPitch) : -1;
    count(texture, rect, result);
    return result;
}
