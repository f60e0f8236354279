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
    // "promo/developer" finds promo/developer.xml, .txt or .json, in that order. Missing or
    // unreadable: logged, empty.
    static std::optional<std::string> loadText(std::string_view path);
    // .png, then .bmp. Missing or not a picture: logged, null. Loaded pictures are kept.
    static std::shared_ptr<Picture> loadPicture(std::string_view path);

    // The assets folder: one named "assets" next to the executable if there is one, else the
    // source tree's.
    static void setRoot(std::filesystem::path root);
    static std::filesystem::path root();
    // The file a path names with one of the extensions, if it exists under the root. Paths that
    // are absolute or climb out of the root find nothing.
    static std::optional<std::filesystem::path> find(std::string_view path,
                                                     std::initializer_list<const char*> exts);

  private:
    static std::filesystem::path defaultRoot();
};

}  // namespace contrail
