// File permissions as a player meets them. Tests run as root on some machines, and root writes
// any file whatever its mode; these run a check in a child process that holds an ordinary
// user's rights (the user nobody, when the tests run as root).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace contrail::test {

// What the child found out, by name; "exit" is how it ended ("0" when it returned).
using Findings = std::map<std::string, std::string>;

// Runs `body` in a child with an ordinary user's rights and returns its findings.
Findings asOrdinaryUser(const std::function<void(Findings&)>& body);

// Makes `path` (and, for a folder, everything in it) the ordinary user's own.
void giveToOrdinaryUser(const std::filesystem::path& path);

}  // namespace contrail::test
