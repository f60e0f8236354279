// `Assets`: files under the assets folder, found by path without extension.
#include "platform/services/assets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/log.h"
#include "platform/services/files.h"

// Where an installed program's assets are, from its own folder (set by the build to match the
// install rules).
#ifndef CONTRAIL_INSTALLED_ASSETS
#define CONTRAIL_INSTALLED_ASSETS "../share/contrail"
#endif

namespace contrail {

namespace {
// The optional keeps two states apart: no value means the folders have not been searched yet,
// while an empty path means a search found nothing. root() searches only in the first state, so a
// failed search and its error are not repeated on every lookup.
std::optional<std::filesystem::path>& rootOverride() {
    static std::optional<std::filesystem::path> root;
    return root;
}
// Keyed by the path as the caller wrote it, without root or extension, so the entries only make
// sense for the current root. The transparent std::less<> lets loadPicture look up a string_view
// without building a string.
std::map<std::string, std::shared_ptr<Picture>, std::less<>>& pictureCache() {
    static std::map<std::string, std::shared_ptr<Picture>, std::less<>> cache;
    return cache;
}

// A relative path that stays inside the root.
bool safeRelative(const std::filesystem::path& p) {
    // has_root_name catches Windows paths such as "C:art", which are not absolute but still name a
    // drive.
    if (p.empty() || p.is_absolute() || p.has_root_name()) return false;
    // Whole parts are compared, so "a..b" passes, while "ui/../shot" is refused even though it
    // would end up inside the root.
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}

std::string where() {
    std::filesystem::path top = Assets::root();
    return top.empty() ? "(there is no assets folder)" : "under " + top.string();
}
}  // namespace

bool Assets::holdsAssets(const std::filesystem::path& folder) {
    // The error_code overload turns a missing or unreadable folder into false instead of an
    // exception.
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder / "sounds", ec);
}

Assets::Search Assets::search(std::string_view fromEnvironment,
                              const std::filesystem::path& programDir) {
    Search s;
    if (!fromEnvironment.empty()) {
        std::error_code ec;
        std::filesystem::path given(fromEnvironment);
        // Made absolute so that a relative value is reported, and later used, as a full path; if
        // that fails, the path is kept as given.
        std::filesystem::path absolute = std::filesystem::absolute(given, ec);
        s.tried.push_back({ec ? given : absolute.lexically_normal(), "CONTRAIL_ASSETS_DIR"});
    }
    if (!programDir.empty()) {
        s.tried.push_back({(programDir / "assets").lexically_normal(), "beside the program"});
        // lexically_normal folds the ".." as text: a program in /opt/game/bin gets
        // /opt/game/share/contrail.
        s.tried.push_back(
            {(programDir / CONTRAIL_INSTALLED_ASSETS).lexically_normal(), "installed"});
    }
    // The list is complete before the first check, so notFound() can name every place, and the
    // environment's folder, when given, is at the front whichever place wins.
    for (const Place& place : s.tried) {
        if (holdsAssets(place.folder)) {
            s.found = place.folder;
            break;
        }
    }
    return s;
}

std::string Assets::Search::notFound() const {
    std::string text = "No folder holds the game's assets (a folder with sounds/ in it); tried:";
    if (tried.empty()) text += " nothing (the program's folder is unknown)";
    for (std::size_t i = 0; i < tried.size(); ++i)
        text += (i ? ", " : " ") + tried[i].folder.string() + " (" + tried[i].why + ")";
    return text + ". Set CONTRAIL_ASSETS_DIR to the assets folder.";
}

std::filesystem::path Assets::defaultRoot() {
    const char* env = std::getenv("CONTRAIL_ASSETS_DIR");
    std::filesystem::path programDir;
    // SDL allocates this string, so it is released with SDL_free. When SDL returns null,
    // programDir stays empty and search() leaves out both places that depend on it.
    if (char* base = SDL_GetBasePath()) {
        programDir = base;
        SDL_free(base);
    }
    Search s = search(env ? env : "", programDir);
    if (!s.found) {
        Log::error(s.notFound());
        return {};
    }
    // With a non-empty variable the front entry is the folder it names, so a different result
    // means the search fell through to a later place. That is worth a warning, since the user
    // asked for another folder.
    if (env && *env && *s.found != s.tried.front().folder)
        Log::warning(std::string("CONTRAIL_ASSETS_DIR names ") + env +
                     ", which holds no assets; using " + s.found->string());
    return *s.found;
}

void Assets::setRoot(std::filesystem::path root) {
    rootOverride() = std::move(root);
    // The same path may name another picture under the new root. Pictures already handed out live
    // on through their shared_ptr.
    pictureCache().clear();
}

void Assets::searchAgain() {
    rootOverride().reset();
    pictureCache().clear();
}

std::filesystem::path Assets::root() {
    if (!rootOverride()) rootOverride() = defaultRoot();
    return *rootOverride();
}

// The order of `exts` is the priority: the first extension with a regular file wins.
std::optional<std::filesystem::path> Assets::find(std::string_view path,
                                                  std::initializer_list<const char*> exts) {
    std::filesystem::path rel{std::string(path)};
    std::filesystem::path top = root();
    // Without a root, a relative path would name files of the working folder.
    if (top.empty() || !safeRelative(rel)) return std::nullopt;
    std::filesystem::path base = top / rel;
    for (const char* ext : exts) {
        std::filesystem::path candidate = base;
        // += appends to the file name as text, where / would add a folder and replace_extension
        // would cut at a dot: "v1.2" with ".png" becomes "v1.2.png".
        candidate += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Assets::loadText(std::string_view path) {
    auto file = find(path, {".xml", ".txt", ".json"});
    if (!file) {
        Log::warning("Text resource '" + std::string(path) + "' not found " + where());
        return std::nullopt;
    }
    std::string why;
    std::optional<std::string> text = files::readText(*file, &why, kMaxTextBytes);
    if (!text) Log::warning("Text resource '" + file->string() + "' could not be read: " + why);
    return text;
}

std::string Assets::pictureRefusal(std::string_view bytes) {
    // Reads four bytes, most significant first when `big`, else last byte first. Big-endian 00 00
    // 08 00 gives 2048. The offset is not checked here, so each caller tests the size of `bytes`
    // beforehand.
    auto u32 = [&](std::size_t at, bool big) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            auto b =
                static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(big ? i : 3 - i)]);
            v = v << 8 | b;
        }
        return v;
    };
    // 64 bits hold any unsigned 32-bit PNG side without turning negative, and let the lowest
    // 32-bit BMP height be negated without overflow.
    std::int64_t width = 0, height = 0;
    // After the 8-byte signature come a 4-byte chunk length and the name IHDR at 12, then width at
    // 16 and height at 20, hence at least 24 bytes.
    if (bytes.size() >= 24 && bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n" &&
        bytes.substr(12, 4) == "IHDR") {
        width = u32(16, true);
        height = u32(20, true);
    } else if (bytes.size() >= 26 && bytes.substr(0, 2) == "BM") {
        width = static_cast<std::int32_t>(u32(18, false));
        height = static_cast<std::int32_t>(u32(22, false));  // below 0: rows top down
        height = height < 0 ? -height : height;
    } else {
        return {};  // not one the header says the size of: the decoder says what it is
    }
    // The limit itself is allowed: 2048 a side passes, 2049 is refused.
    if (width <= kMaxPictureSide && height <= kMaxPictureSide) return {};
    return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
           std::to_string(kMaxPictureSide) + " a side";
}

std::shared_ptr<Picture> Assets::loadPicture(std::string_view path) {
    auto& cache = pictureCache();
    // Every caller asking for the same path shares one Picture, so a change to its pixels would
    // show for all of them.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto file = find(path, {".png", ".bmp"});
    if (!file) {
        Log::warning("Picture '" + std::string(path) + "' not found " + where());
        return nullptr;
    }
    // The file is read whole, and its size checked from its header, before it is decoded: a
    // small file can claim a picture of gigabytes.
    std::string why;
    std::optional<std::string> bytes = files::readText(*file, &why, kMaxPictureBytes);
    if (!bytes) {
        Log::warning("Picture '" + file->string() + "' could not be read: " + why);
        return nullptr;
    }
    if (std::string refused = pictureRefusal(*bytes); !refused.empty()) {
        Log::warning("Picture '" + file->string() + "' is not used: " + refused);
        return nullptr;
    }
    // SDL_RWFromConstMem reads from `bytes` without copying, so the string must outlive this call.
    // The final 1 has IMG_Load_RW close the stream, also on failure.
    SDL_Surface* loaded =
        IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
    if (!loaded) {
        Log::warning("Picture '" + file->string() + "' could not be read: " + IMG_GetError());
        return nullptr;
    }
    // Whatever the file's own format, this gives four bytes a pixel in the order Picture promises.
    // The result is a new surface, so the loaded one can go at once.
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
        // A surface's rows may be padded: `pitch` is their real distance in bytes, while Picture
        // packs them at width times 4. Hence one copy per row instead of one for the whole block.
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        std::memcpy(picture->pixels.data() + static_cast<std::size_t>(y) * rgba->w, row,
                    static_cast<std::size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    // Only a decoded picture is kept; after a failure the next call tries the file again, and logs
    // again if it still fails.
    cache.emplace(std::string(path), picture);
    return picture;
}

}  // namespace contrail
