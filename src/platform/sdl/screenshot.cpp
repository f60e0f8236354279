// Screenshots: read back the renderer's pixels, encode a PNG in memory, write it atomically.
#include "platform/sdl/screenshot.h"

#include <SDL_image.h>

#include <string_view>

#include "platform/engine/log.h"
#include "platform/services/files.h"

namespace contrail {

namespace {

// An SDL stream that appends what is written to a string, so the PNG can go to disk whole.
SDL_RWops* memoryWriter(std::string& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* self, Sint64, int whence) -> Sint64 {
        // Only "where am I" is needed by the encoder; anything else is refused.
        auto* s = static_cast<std::string*>(self->hidden.unknown.data1);
        return whence == RW_SEEK_CUR || whence == RW_SEEK_END ? static_cast<Sint64>(s->size()) : -1;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(self->hidden.unknown.data1)
            ->append(static_cast<const char*>(data), size * count);
        return count;
    };
    rw->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return rw;
}

bool fail(std::string* error, const std::string& why) {
    Log::error(why);
    if (error) *error = why;
    return false;
}

}  // namespace

bool saveScreenshot(SDL_Renderer* renderer, const std::filesystem::path& file, std::string* error) {
    int w = 0, h = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        return fail(error, std::string("Screenshot: no picture to read: ") + SDL_GetError());
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return fail(error, std::string("Screenshot: ") + SDL_GetError());
    std::string png;
    bool ok = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels,
                                   surface->pitch) == 0;
    std::string why = ok ? "" : std::string("Screenshot: pixels cannot be read: ") + SDL_GetError();
    if (ok) {
        // The frame is opaque; an alpha channel left from blending would show through viewers.
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
        auto* px = static_cast<Uint8*>(surface->pixels);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[y * surface->pitch + x * 4 + 3] = 255;
        SDL_RWops* rw = memoryWriter(png);
        ok = rw && IMG_SavePNG_RW(surface, rw, 1) == 0;
        if (!ok) why = std::string("Screenshot: PNG cannot be made: ") + IMG_GetError();
    }
    SDL_FreeSurface(surface);
    if (!ok) return fail(error, why);
    std::string writeError;
    if (!files::writeTextAtomic(file, png, &writeError))
        return fail(error, "Screenshot: " + file.string() + " cannot be written: " + writeError);
    Log::info("Screenshot written to " + file.string());
    return true;
}

}  // namespace contrail
