// Screenshots: the renderer's current pixels, written as a PNG.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <string>

namespace contrail {

// Reads back what `renderer` has drawn so far (call before presenting) and writes it to `file`
// as a PNG, whole or not at all. False, with the reason logged and in `error`, on failure.
bool saveScreenshot(SDL_Renderer* renderer, const std::filesystem::path& file,
                    std::string* error = nullptr);

}  // namespace contrail
