// Checks run in a child process: as a second program beside the test's own, or with an ordinary
// user's rights. (Tests run as root on some machines, and root writes any file whatever its
// mode; the user nobody stands in for a player then.)
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace contrail::test {

// What the child found out, by name; "exit" is how it ended ("0" when it returned).
using Findings = std::map<std::string, std::string>;

// Runs `body` in a child process and returns its findings.
Findings inChildProcess(const std::function<void(Findings&)>& body);
// The same, with an ordinary user's rights.
Findings asOrdinaryUser(const std::function<void(Findings&)>& body);

// Makes `path` (and, for a folder, everything in it) the ordinary user's own.
void giveToOrdinaryUser(const std::filesystem::path& path);

}  // namespace contrail::test
