// The temporary folder.
#include "support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace contrail::test {

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder " + pattern + ": " +
                                 std::strerror(errno));
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    // A test that took away its own rights to the folder leaves it behind; say where.
    if (ec)
        std::cerr << "cannot remove the temporary folder " << path_ << ": " << ec.message() << "\n";
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> list;
    for (auto& e : fs::directory_iterator(path_)) list.push_back(e.path().filename().string());
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace contrail::test
