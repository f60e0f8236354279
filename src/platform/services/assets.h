// `Assets`: text and pictures by path without extension under the assets folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace contrail {

// An RGBA picture; each pixel holds the bytes R, G, B, A in memory order (SDL's RGBA32).
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // row by row, top row first
};

class Assets {
  public:
    // Only regular files are read (a pipe or a device is refused without waiting on it), texts
    // of at most kMaxTextBytes, pictures of at most kMaxPictureBytes whose header gives at most
    // kMaxPictureSide pixels a side (checked before the picture is decoded).
    static constexpr std::size_t kMaxTextBytes = 4u << 20;
    static constexpr std::size_t kMaxPictureBytes = 8u << 20;
    static constexpr std::int64_t kMaxPictureSide = 2048;

    // "promo/developer" finds promo/developer.xml, .txt or .json, in that order. Missing or
    // unreadable: logged, empty.
    static std::optional<std::string> loadText(std::string_view path);
    // .png, then .bmp. Missing, too large or not a picture: logged, null. Loaded pictures are
    // kept.
    static std::shared_ptr<Picture> loadPicture(std::string_view path);
    // Why a picture file's bytes are refused before decoding (a PNG's or BMP's header says it
    // is larger than kMaxPictureSide); empty when they may be decoded.
    static std::string pictureRefusal(std::string_view bytes);

    // The assets folder: the one setRoot names, else the first of the search that holds the
    // assets. When none does, one error names every folder tried, the root is empty and
    // nothing is found.
    static void setRoot(std::filesystem::path root);
    static std::filesystem::path root();
    // Forgets the root; the next use searches again.
    static void searchAgain();

    // Where the assets are looked for, in this order: the folder $CONTRAIL_ASSETS_DIR names,
    // "assets" beside the program (the build tree links its source's there), and
    // "../share/contrail" from the program (an installed one). An empty argument leaves its
    // places out.
    struct Place {
        std::filesystem::path folder;
        std::string why;  // "CONTRAIL_ASSETS_DIR", "beside the program", "installed"
    };
    struct Search {
        std::vector<Place> tried;
        std::optional<std::filesystem::path> found;
        std::string notFound() const;  // the message that names every folder tried
    };
    static Search search(std::string_view fromEnvironment, const std::filesystem::path& programDir);
    // A folder holds the assets when it has their sounds folder.
    static bool holdsAssets(const std::filesystem::path& folder);
    // The file a path names with one of the extensions, if it exists under the root. Paths that
    // are absolute or climb out of the root find nothing.
    static std::optional<std::filesystem::path> find(std::string_view path,
                                                     std::initializer_list<const char*> exts);

  private:
    static std::filesystem::path defaultRoot();
};

}  // namespace contrail
