// The data folder: chosen once at start-up, created when missing.
#include "platform/services/data_folder.h"

#include <SDL.h>

#include <cstdlib>
#include <system_error>

#include "platform/engine/log.h"

namespace contrail {

namespace {
std::filesystem::path& folderInUse() {
    static std::filesystem::path folder;
    return folder;
}
}  // namespace

std::filesystem::path DataFolder::resolve(const std::string& cliOverride) {
    if (!cliOverride.empty()) return cliOverride;
    if (const char* env = std::getenv("CONTRAIL_DATA_DIR"); env && *env) return env;
    // SDL_GetPrefPath needs no SDL_Init; it creates the folder itself.
    if (char* pref = SDL_GetPrefPath("Contrail", "Contrail")) {
        std::filesystem::path folder(pref);
        SDL_free(pref);
        return folder;
    }
    std::error_code ec;
    std::filesystem::path fallback = std::filesystem::current_path(ec) / "ContrailData";
    Log::warning(std::string("No per-user folder for saved progress (") + SDL_GetError() +
                 "); using " + fallback.string());
    return fallback;
}

void DataFolder::set(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    if (ec) absolute = folder;
    std::filesystem::create_directories(absolute, ec);
    if (ec)
        Log::error("Could not create the data folder " + absolute.string() + ": " + ec.message());
    folderInUse() = absolute;
}

const std::filesystem::path& DataFolder::path() {
    if (folderInUse().empty()) set(resolve());
    return folderInUse();
}

void DataFolder::clear() {
    folderInUse().clear();
}

}  // namespace contrail
