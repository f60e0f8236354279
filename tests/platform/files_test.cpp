// File helpers and the data folder: whole reads, atomic writes that leave the old file whole
// when they fail, where the data folder comes from, and the log file kept in it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/services/data_folder.h"
#include "platform/services/files.h"
#include "support/temp_dir.h"

namespace contrail {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    test::TempDir dir{"contrail-files"};
};

TEST_F(FilesTest, WholeTextRoundTripsAndReplacesTheOldFile) {
    fs::path file = dir / "SavedGame.json";
    EXPECT_FALSE(files::exists(file));
    const std::string texts[] = {"{\n    \"Coins\": 0\n}", std::string("nul\0and ✈", 11), "",
                                 std::string(1 << 20, 'x')};
    for (const std::string& text : texts) {
        std::string error;
        ASSERT_TRUE(files::writeTextAtomic(file, text, &error)) << error;
        EXPECT_TRUE(files::exists(file));
        auto back = files::readText(file);
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == text);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"SavedGame.json"});  // no temporary left
    }
    EXPECT_TRUE(files::remove(file));
    EXPECT_FALSE(files::exists(file));
    EXPECT_FALSE(files::remove(file));
}

TEST_F(FilesTest, ReadFailuresSayWhy) {
    std::string error;
    EXPECT_FALSE(files::readText(dir / "missing.json", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    fs::create_directory(dir / "folder.json");
    EXPECT_FALSE(files::readText(dir / "folder.json", &error));
    EXPECT_NE(error.find("directory"), std::string::npos) << error;
}

// A failed write leaves the old file as it was and no temporary behind.
// A pipe, or anything else that is no plain file, in a file's place is refused at once: a read
// that waited for a writer would hang the game.
TEST_F(FilesTest, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    fs::path pipe = dir / "SavedGame.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] {
        std::string error;
        bool got = files::readText(pipe, &error).has_value();
        return std::pair{got, error};
    });
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waits on the pipe";
        int writer = ::open(pipe.c_str(), O_WRONLY);  // lets it go
        ::close(writer);
    }
    auto [got, error] = read.get();
    EXPECT_FALSE(got);
    EXPECT_EQ(error, "not a regular file (a pipe)");
    std::string why;
    EXPECT_FALSE(files::readText("/dev/zero", &why));
    EXPECT_EQ(why, "not a regular file (a device)");
}

TEST_F(FilesTest, FailedWriteLeavesTheOldFileWhole) {
    struct Case {
        const char* name;
        fs::path target;
        std::function<void()> prepare;
        bool inChildWithSizeLimit;
    };
    const std::string old = "{\"Coins\": 250}";
    fs::path file = dir / "SavedGame.json";
    const std::vector<Case> cases = {
        // The disk fills up in the middle of the write: the file size limit stands in for it.
        {"write fails", file, [] {}, true},
        {"rename fails", dir / "taken", [&] { fs::create_directory(dir / "taken"); }, false},
        {"folder missing", dir / "none" / "SavedGame.json", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::trunc) << old;
        c.prepare();
        const std::string big(256 * 1024, 'n');
        bool ok = true;
        std::string error;
        if (c.inChildWithSizeLimit) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                signal(SIGXFSZ, SIG_IGN);
                rlimit limit{64 * 1024, 64 * 1024};
                setrlimit(RLIMIT_FSIZE, &limit);
                std::string why;
                bool written = files::writeTextAtomic(c.target, big, &why);
                _exit(written ? 0 : why.rfind("cannot write", 0) == 0 ? 1 : 2);
            }
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1) << "the write itself should have failed";
            ok = WEXITSTATUS(status) == 0;
        } else {
            ok = files::writeTextAtomic(c.target, big, &error);
            EXPECT_FALSE(error.empty());
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(files::readText(file), old);
        for (const std::string& n : dir.names()) EXPECT_EQ(n.find(".tmp-"), n.npos) << n;
    }
}

TEST(DataFolder, CommandLineThenEnvironmentThenPerUserFolder) {
    const char* saved = std::getenv("CONTRAIL_DATA_DIR");
    std::string restore = saved ? saved : "";
    setenv("CONTRAIL_DATA_DIR", "/tmp/from-env", 1);
    EXPECT_EQ(DataFolder::resolve("/tmp/from-cli"), fs::path("/tmp/from-cli"));
    EXPECT_EQ(DataFolder::resolve(), fs::path("/tmp/from-env"));
    unsetenv("CONTRAIL_DATA_DIR");
    test::TempDir homeDir{"contrail-home"};
    const std::string home = homeDir.path().string();
    const char* savedHome = std::getenv("XDG_DATA_HOME");
    std::string restoreHome = savedHome ? savedHome : "";
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    fs::path perUser = DataFolder::resolve();
    EXPECT_EQ(perUser.string().rfind(home, 0), 0u) << perUser;
    EXPECT_NE(perUser.string().find("Contrail"), std::string::npos);

    // set() makes the folder; path() then gives it.
    DataFolder::set(fs::path(home) / "nested" / "data");
    EXPECT_TRUE(fs::is_directory(fs::path(home) / "nested" / "data"));
    EXPECT_EQ(DataFolder::path(), fs::path(home) / "nested" / "data");
    DataFolder::clear();

    if (restoreHome.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", restoreHome.c_str(), 1);
    if (!restore.empty()) setenv("CONTRAIL_DATA_DIR", restore.c_str(), 1);
}

// An atomic write killed before its rename leaves its temporary behind. The program that opens
// the data folder next removes those, and nothing else; a folder another program holds is left
// alone, as its temporaries may be writes under way.
TEST(DataFolder, OpeningItRemovesTheTemporariesOfWritesCutShort) {
    const std::vector<std::string> leftovers = {".SavedGame.json.tmp-a1B2c3",
                                                ".SavedGame.json.tmp-ZZZZZZ", ".x.tmp-000000"};
    const std::vector<std::string> others = {"SavedGame.json",
                                             "preferences.db",
                                             ".hidden",
                                             ".SavedGame.json.tmp-abcdefg",
                                             ".SavedGame.json.tmp-ab.def",
                                             "SavedGame.json.tmp-abcdef",
                                             "notes.tmp-abcdef"};
    for (bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere ? "another program holds it" : "free");
        test::TempDir dir{"contrail-data"};
        for (const auto& name : leftovers) std::ofstream(dir / name) << "cut short";
        for (const auto& name : others) std::ofstream(dir / name) << "kept";
        fs::create_directory(dir / ".d.tmp-abcdef");  // not a file: not ours
        int other = -1;
        if (heldElsewhere) {
            other = ::open((dir / FolderLock::kFileName).c_str(), O_RDWR | O_CREAT, 0644);
            ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        }
        DataFolder::set(dir.path());
        ASSERT_TRUE(DataFolder::lock());
        EXPECT_EQ(DataFolder::lock()->state(),
                  heldElsewhere ? FolderLock::State::HeldByAnother : FolderLock::State::Held);
        std::vector<std::string> expected = others;
        expected.push_back(".d.tmp-abcdef");
        expected.push_back(FolderLock::kFileName);
        if (heldElsewhere) expected.insert(expected.end(), leftovers.begin(), leftovers.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.names(), expected);
        DataFolder::clear();
        if (other >= 0) ::close(other);
    }
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

std::string wholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file takes every level, whatever the terminal shows, and never grows past its bound: the
// older half is kept once, the oldest dropped.
TEST(LogFile, TakesEveryLevelAndStaysWithinItsBound) {
    test::TempDir dir{"contrail-log"};
    const auto file = dir / "contrail.log";
    bool echo = Log::echo();
    Log::setEcho(false);
    ASSERT_TRUE(Log::openFile(file, 4096));
    EXPECT_EQ(Log::filePath(), file);
    Log::info("first information");
    Log::warning("a warning");
    Log::error("an error");
    std::string text = wholeFile(file);
    EXPECT_NE(text.find("[info] first information\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[warning] a warning\n"), std::string::npos);
    EXPECT_NE(text.find("[error] an error\n"), std::string::npos);

    for (int i = 0; i < 1000; ++i) Log::info("line " + std::to_string(i) + std::string(40, '.'));
    EXPECT_LE(fs::file_size(file), 4096u);
    EXPECT_LE(fs::file_size(dir / "contrail.log.1"), 4096u);
    EXPECT_NE(wholeFile(file).find("line 999."), std::string::npos) << "the newest is kept";
    EXPECT_EQ(wholeFile(dir / "contrail.log.1").find("first information"), std::string::npos);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"contrail.log", "contrail.log.1"}));

    // A file already past its bound is moved aside as the next launch opens it.
    Log::closeFile();
    { std::ofstream(file, std::ios::app) << std::string(5000, 'x') << "\n"; }
    ASSERT_TRUE(Log::openFile(file, 4096));
    Log::info("next launch");
    EXPECT_EQ(wholeFile(file).find("xxxx"), std::string::npos);
    EXPECT_NE(wholeFile(file).find("next launch"), std::string::npos);
    Log::closeFile();
    EXPECT_TRUE(Log::filePath().empty());
    Log::info("after closing");
    EXPECT_EQ(wholeFile(file).find("after closing"), std::string::npos);

    // A folder where the file should be: no file, and the log goes on.
    fs::create_directory(dir / "taken");
    EXPECT_FALSE(Log::openFile(dir / "taken", 4096));
    EXPECT_TRUE(Log::filePath().empty());
    Log::info("still logging");
    Log::setEcho(echo);
}

// The terminal shows from the chosen level up; a capture still sees everything.
TEST(LogFile, TheTerminalShowsFromItsLevelUp) {
    bool echo = Log::echo();
    LogLevel level = Log::echoLevel();
    Log::setEcho(true);
    Log::setEchoLevel(LogLevel::Warning);
    LogCapture capture;
    testing::internal::CaptureStderr();
    Log::info("quiet detail");
    Log::warning("loud warning");
    Log::error("loud error");
    std::string err = testing::internal::GetCapturedStderr();
    Log::setEchoLevel(level);
    Log::setEcho(echo);
    EXPECT_EQ(err, "[warning] loud warning\n[error] loud error\n");
    EXPECT_EQ(capture.entries().size(), 3u);
}

}  // namespace
}  // namespace contrail
