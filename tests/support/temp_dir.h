// A fresh, empty folder of a test's own under the system's temporary folder, removed with all it
// holds when the object goes. Made with mkdtemp, so tests running side by side never share one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace contrail::test {

class TempDir {
  public:
    // The folder is named `<prefix>-XXXXXX`; throws when it cannot be made.
    explicit TempDir(std::string_view prefix = "contrail");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }
    // The names of what lies directly in the folder, sorted.
    std::vector<std::string> names() const;

  private:
    std::filesystem::path path_;
};

}  // namespace contrail::test
