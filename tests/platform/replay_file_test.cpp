// Replay files: what is written is read back as it was, and a file that is not a whole replay
// of this format (empty, cut short, edited, of another version, huge, random, not a file at
// all) is refused with one line, before anything of a size it claims is made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "platform/services/files.h"
#include "platform/services/input_tape.h"
#include "platform/services/replay_file.h"
#include "support/temp_dir.h"

namespace contrail {
namespace {

// Values are picked to be hard to carry: a seed above the signed 64-bit range, text with a NUL in
// it, bytes that are not UTF-8, and a negative count. The edit cases further down search the
// encoded header for literals such as "frames":150 and "watchFrom":12, so a number changed here
// must be changed there too.
Replay sample() {
    Replay r;
    r.program = "contrail 1.0.0+gtest";
    // Needs 60 significant bits, so a trip through a double, which holds 53, would alter it.
    r.seed = 0xfedcba9876543210ull;
    r.firstScene = "SplashScreen";
    r.adsFill = true;
    r.displayWidth = 1920;
    r.displayHeight = 1080;
    r.bestRunKept = true;
    // One value each of whole number, float and text. The explicit length 10 keeps the NUL and the
    // x after it; without it the string would end after the 8 letters of Unlocked.
    r.store = {{"Coins", 1200}, {"BestScore", 87.25f}, {"Hornet", std::string("Unlocked\0x", 10)}};
    r.saveFile = std::string("{\"Coins\": 3}\n\xff", 14);  // bytes as they were, even bad ones
    InputTape tape;
    InputState s;
    for (int f = 0; f < 150; ++f) {
        s.clearEdges();
        if (f == 10) s.key(KeyCode::Space, true);
        // From frame 21 on this runs from -3.5 up to 2.5 in steps of one and starts over, so the
        // input differs from each frame to the next and is never zero.
        if (f > 20) s.drag(f % 7 - 3.5f);
        tape.add(s, f == 99 ? tape_event::kBackground : 0);
    }
    r.frames = tape.frames();
    r.tape = tape.bytes();
    r.watchFrom = 12;
    // Two digests fit 150 frames; at 180 frames the same two are one too few, which a case below
    // relies on. The second is the largest 64-bit value.
    r.digests = {1, 0xffffffffffffffffull};
    // Both clicks fall on frame 11, so their order within one frame has to survive as well.
    r.clicks = {{11, "GamePlay:StartPanel/StartButton"}, {11, "GamePlay:PausePanel/Resume"}};
    ReplayRun run;
    run.startFrame = 11;
    run.endFrame = 150;
    run.distance = 12.5f;
    run.coins = -3;
    run.startedFrom = {{"MaxValue", 2.0f}};
    r.run = run;
    r.note = "a test";
    return r;
}

// Returns the reason for a refusal. The checks are EXPECTs, so a caller's loop goes on to its next
// input after a failure; a fatal ASSERT would not compile in a function that returns a value.
std::string decodeError(std::string_view bytes) {
    std::string why;
    EXPECT_FALSE(decodeReplay(bytes, &why)) << "taken: " << bytes.size() << " bytes";
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    return why;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02,
// and anything below 0x80 is a single byte.
std::string varint(std::uint64_t n) {
    std::string out;
    for (; n >= 0x80; n >>= 7) out.push_back(static_cast<char>((n & 0x7f) | 0x80));
    out.push_back(static_cast<char>(n));
    return out;
}

// The file with its JSON header replaced (the header follows the magic line, the version and
// its own length).
std::string withHeader(const std::string& file, const std::function<void(std::string&)>& edit) {
    // 16 bytes of magic line, its newline included, then one byte of version.
    const std::size_t at = 16 + 1;
    std::size_t length = 0, shift = 0, i = at;
    // Undoes varint(): 0xAC 0x02 gives 44 + (2 << 7) = 300. Nothing bounds the loop but a byte
    // without the top bit, so the file passed in must be well formed.
    for (;; shift += 7) {
        auto b = static_cast<unsigned char>(file[i++]);
        length |= static_cast<std::size_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) break;
    }
    std::string header = file.substr(i, length);
    edit(header);
    // The length is written anew from the edited header and the bytes after it are kept, so a
    // refusal comes from the edit and not from a length that no longer fits.
    return file.substr(0, at) + varint(header.size()) + header + file.substr(i + length);
}

TEST(ReplayFile, WhatIsWrittenIsReadBackAsItWas) {
    Replay r = sample();
    test::TempDir dir{"contrail-replay"};
    std::string why;
    // The test does not make the "kept" folder, so the write has to.
    ASSERT_TRUE(writeReplayFile(dir / "kept" / "a.replay", r, &why)) << why;
    std::optional<Replay> back = readReplayFile(dir / "kept" / "a.replay", &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, r);
    // With the optional parts gone, they must come back as absent, not as empty values. This round
    // goes through memory only.
    r.run.reset();
    r.saveFile.reset();
    back = decodeReplay(encodeReplay(r), &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, r);
}

TEST(ReplayFile, EveryCutOfAReplayIsRefusedAsTruncated) {
    std::string bytes = encodeReplay(sample());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::string why = decodeError(std::string_view(bytes).substr(0, n));
        if (n == 0) {
            EXPECT_EQ(why, "the file is empty");
        } else {
            // A cut header is no longer JSON; anything else says it was cut short.
            EXPECT_TRUE(why.find("truncated") != std::string::npos ||
                        why.find("not valid JSON") != std::string::npos ||
                        why.find("digests for") != std::string::npos)
                << n << ": " << why;
        }
    }
}

TEST(ReplayFile, EditedAndForeignFilesAreRefusedWithOneLine) {
    const std::string good = encodeReplay(sample());
    auto header = [&](const std::string& json) {
        return withHeader(good, [&](std::string& h) { h = json; });
    };
    auto edit = [&](const char* from, const char* to, bool runEndsThere = false) {
        return withHeader(good, [&](std::string& h) {
            std::size_t pos = h.find(from);
            // In a lambda this leaves only the lambda: the header stays as it was, the replay
            // decodes, and decodeError() then fails too.
            ASSERT_NE(pos, std::string::npos) << from;
            h.replace(pos, std::strlen(from), to);
            // A run ending at frame 150 would itself be out of range in 100 frames. Moving its end
            // to 100 leaves the tape, which still holds 150 frames, as what is refused.
            if (runEndsThere) h.replace(h.find("\"endFrame\":150"), 14, "\"endFrame\":100");
        });
    };
    std::string version3 = good;
    version3[16] = 3;
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string random(4096, '\0');
    for (char& c : random) c = static_cast<char>(rng());
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Several cases sit just past a limit: watching from 151 of 150 frames, or a run that starts
    // at frame 11 and ends at 10. 1e300 is a valid double but far above the largest float, about
    // 3.4e38.
    const Case cases[] = {
        {"random bytes", random, "not a Contrail replay"},
        {"a text file", "hello\n", "not a Contrail replay"},
        {"another version", version3, "format version 3 is not known"},
        {"bytes after its end", good + "x", "1 bytes after the end"},
        {"a header that is no JSON", header("{{{"), "not valid JSON"},
        {"a header that is no object", header("[]"), "not a JSON object"},
        {"a header of nothing", header("{}"), "has no 'program'"},
        {"frames below one", edit("\"frames\":150", "\"frames\":-1"), "'frames' is not in range"},
        {"frames not whole", edit("\"frames\":150", "\"frames\":1.5"), "not a whole number"},
        {"frames beyond a day", edit("\"frames\":150", "\"frames\":99999999999"),
         "'frames' is not in range"},
        {"a seed below 0", edit("\"seed\":", "\"seed\":-"), "'seed' is not a whole number"},
        {"watching after the end", edit("\"watchFrom\":12", "\"watchFrom\":151"),
         "'watchFrom' is not in range"},
        {"a flag that is a number", edit("\"adsFill\":true", "\"adsFill\":1"),
         "'adsFill' is not true or false"},
        {"a distance beyond floats", edit("\"distance\":12.5", "\"distance\":1e300"),
         "run's 'distance' is not in range"},
        {"a run that ends before it starts", edit("\"endFrame\":150", "\"endFrame\":10"),
         "run's 'endFrame' is not in range"},
        {"more frames than the digests", edit("\"frames\":150", "\"frames\":180"),
         "2 digests for 180 frames"},
        {"fewer frames than the tape", edit("\"frames\":150", "\"frames\":100", true),
         "the input of frame"},
    };
    for (const Case& c : cases) {
        std::string why = decodeError(c.bytes);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
}

TEST(ReplayFile, HugeFilesAndThingsThatAreNoFilesAreRefusedUnread) {
    test::TempDir dir{"contrail-replay"};
    std::string why;
    EXPECT_FALSE(readReplayFile(dir / "missing.replay", &why));
    EXPECT_EQ(why, "no such file");
    EXPECT_FALSE(readReplayFile(dir.path(), &why));
    EXPECT_EQ(why, "not a regular file");
    // A pipe nobody writes to would block a reader for ever.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(readReplayFile(dir / "pipe", &why));
    EXPECT_EQ(why, "not a regular file");
    // Sparse: a 65 MiB file that takes no room.
    std::filesystem::path huge = dir / "huge.replay";
    { std::ofstream(huge) << "CONTRAIL-REPLAY\n"; }
    // One byte over the limit. The file starts with the right magic line, already flushed when the
    // block above closed the stream, so its size is the reason left to refuse it.
    std::filesystem::resize_file(huge, Replay::kMaxFileBytes + 1);
    EXPECT_FALSE(readReplayFile(huge, &why));
    EXPECT_NE(why.find("too large"), std::string::npos) << why;
}

}  // namespace
}  // namespace contrail
