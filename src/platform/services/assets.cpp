// `Assets`: files under the assets folder, found by path without extension.
#include "platform/services/assets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/log.h"

namespace contrail {

namespace {
std::optional<std::filesystem::path>& rootOverride() {
    static std::optional<std::filesystem::path> root;
    return root;
}
std::map<std::string, std::shared_ptr<Picture>, std::less<>>& pictureCache() {
    static std::map<std::string, std::shared_ptr<Picture>, std::less<>> cache;
    return cache;
}

// A relative path that stays inside the root.
bool safeRelative(const std::filesystem::path& p) {
    if (p.empty() || p.is_absolute() || p.has_root_name()) return false;
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}
}  // namespace

std::filesystem::path Assets::defaultRoot() {
    if (char* base = SDL_GetBasePath()) {
        std::filesystem::path beside = std::filesystem::path(base) / "assets";
        SDL_free(base);
        std::error_code ec;
        if (std::filesystem::is_directory(beside, ec)) return beside;
    }
    return std::filesystem::path(CONTRAIL_SOURCE_DIR) / "assets";
}

void Assets::setRoot(std::filesystem::path root) {
    rootOverride() = std::move(root);
    pictureCache().clear();
}

std::filesystem::path Assets::root() {
    if (!rootOverride()) rootOverride() = defaultRoot();
    return *rootOverride();
}

std::optional<std::filesystem::path> Assets::find(std::string_view path,
                                                  std::initializer_list<const char*> exts) {
    std::filesystem::path rel{std::string(path)};
    if (!safeRelative(rel)) return std::nullopt;
    std::filesystem::path base = root() / rel;
    for (const char* ext : exts) {
        std::filesystem::path candidate = base;
        candidate += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Assets::loadText(std::string_view path) {
    auto file = find(path, {".xml", ".txt", ".json"});
    if (!file) {
        Log::warning("Text resource '" + std::string(path) + "' not found under " +
                     root().string());
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        Log::warning("Text resource '" + file->string() + "' could not be read");
        return std::nullopt;
    }
    return text.str();
}

std::shared_ptr<Picture> Assets::loadPicture(std::string_view path) {
    auto& cache = pictureCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto file = find(path, {".png", ".bmp"});
    if (!file) {
        Log::warning("Picture '" + std::string(path) + "' not found under " + root().string());
        return nullptr;
    }
    SDL_Surface* loaded = IMG_Load(file->string().c_str());
    if (!loaded) {
        Log::warning("Picture '" + file->string() + "' could not be read: " + IMG_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        Log::warning("Picture '" + file->string() + "' could not be converted: " + SDL_GetError());
        return nullptr;
    }
    auto picture = std::make_shared<Picture>();
    picture->width = rgba->w;
    picture->height = rgba->h;
    picture->pixels.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        std::memcpy(picture->pixels.data() + static_cast<std::size_t>(y) * rgba->w, row,
                    static_cast<std::size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    cache.emplace(std::string(path), picture);
    return picture;
}

}  // namespace contrail
