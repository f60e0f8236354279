// Fuzzes the cross-promotion reader with arbitrary developer-file text, and checks what it
// keeps: at most a hundred games, each with a bundle id of a package identifier's shape, the
// icon of that id in the developer's own folder (or none), texts without surrounding white space,
// and a store link that holds the id as one query value.
#include <SDL.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "ads/tavo_cross_promotion.h"
#include "platform/engine/log.h"
#include "platform/services/assets.h"

using namespace contrail;

namespace {

// An assets folder of its own with one icon, for the game com.test.alpha.
void setUp() {
    Log::setEcho(false);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "contrail-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    const std::filesystem::path icons =
        std::filesystem::path(pattern) / kIconsFolder / "NimbusForge";
    std::filesystem::create_directories(icons);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s || SDL_SaveBMP(s, (icons / "com.test.alpha.bmp").string().c_str()) != 0) abort();
    SDL_FreeSurface(s);
    Assets::setRoot(pattern);
}

[[noreturn]] void fail(const char* what, const std::string& value) {
    fprintf(stderr, "property broken: %s: '%s'\n", what, value.c_str());
    abort();
}

bool trimmed(const std::string& s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    return s.empty() || (!space(s.front()) && !space(s.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    // Written out on its own here, so that a slip in the reader's own test cannot hide.
    static const std::regex packageId("[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+");
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto games = readPromoGames(text, "NimbusForge", "fuzz input");
    if (!games) return 0;
    if (games->size() > 100) fail("more than 100 games kept", std::to_string(games->size()));
    for (const Games& g : *games) {
        if (g.BundleID.size() > 150 || !std::regex_match(g.BundleID, packageId))
            fail("a bundle id that is no package identifier was kept", g.BundleID);
        if (!isPackageIdentifier(g.BundleID)) fail("the shape check disagrees", g.BundleID);
        const std::string icon = std::string(kIconsFolder) + "NimbusForge/" + g.BundleID;
        if (g.Icon != (g.BundleID == "com.test.alpha" ? icon : "")) fail("a wrong icon", g.Icon);
        if (!trimmed(g.Name) || !trimmed(g.AppID)) fail("white space kept around a text", g.Name);
        const std::string link = appDetailsLink(g.BundleID);
        const std::string page = std::string(kAppStoreHost) + "/store/apps/details?id=";
        if (link != page + g.BundleID) fail("the store link changed the bundle id", link);
    }
    return 0;
}
