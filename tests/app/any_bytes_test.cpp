// Text from the player's files and folders may hold any bytes: the log and the session's
// summary take every one of them, and what they write stays valid UTF-8.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "app/play_session.h"
#include "platform/engine/log.h"

namespace contrail {
namespace {

// Every byte from 0x80 to 0xFF, alone and in broken sequences, between plain letters.
std::string strayBytes() {
    std::string text = "a";
    for (int b = 0x80; b <= 0xFF; ++b) {
        text += static_cast<char>(b);
        text += 'z';
    }
    text += "\xE2\x82";          // a character cut short
    text += "\xC0\xAF";          // an over-long slash
    text += "\xED\xA0\x80";      // a surrogate
    text += "\xF4\x90\x80\x80";  // past U+10FFFF
    text += "\xE2\x82\xAC";      // a whole euro sign, kept as it is
    return text;
}

TEST(AnyBytes, TheLogWritesThemAsValidText) {
    LogCapture log;
    Log::setEcho(false);
    const std::string bytes = strayBytes();
    Log::warning("save file name " + bytes);
    Log::setEcho(true);
    ASSERT_EQ(log.entries().size(), 1u);
    const std::string& got = log.entries()[0].text;
    EXPECT_NO_THROW((void)nlohmann::json(got).dump()) << "valid UTF-8";
    EXPECT_NE(got.find("a\\x80z\\x81z"), std::string::npos);
    EXPECT_NE(got.find("\\xFFz"), std::string::npos);
    EXPECT_NE(got.find("\xE2\x82\xAC"), std::string::npos);
    EXPECT_EQ(got.find("\xE2\x82\xAC"), got.rfind("\xE2\x82\xAC"));
    EXPECT_EQ(Log::printable("plain text, a \xC3\xA9 and a \xF0\x9F\x9B\xA9"),
              "plain text, a \xC3\xA9 and a \xF0\x9F\x9B\xA9");
}

TEST(AnyBytes, TheSummaryWritesThemInEveryTextField) {
    RunSummary s;
    const std::string bytes = strayBytes();
    s.player = bytes;
    s.ended = bytes;
    s.firstViolation = bytes;
    s.digest = bytes;
    s.crashes[bytes] = 2;
    std::string text;
    ASSERT_NO_THROW(text = s.toJson());
    nlohmann::json back = nlohmann::json::parse(text);
    for (const char* field : {"player", "ended", "firstViolation", "digest"}) {
        SCOPED_TRACE(field);
        std::string got = back[field];
        EXPECT_EQ(got.front(), 'a');
        EXPECT_NE(got.find("\xEF\xBF\xBD"), std::string::npos) << "replaced, not dropped";
        EXPECT_NE(got.find("\xE2\x82\xAC"), std::string::npos);
    }
    EXPECT_EQ(back["crashes"].size(), 1u);
}

}  // namespace
}  // namespace contrail
