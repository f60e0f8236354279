// Fuzzes the replay reader with arbitrary file bytes. Whatever it takes must play: its tape
// reads to the end frame by frame, and writing it again gives a file that reads back the same
// (byte for byte when written a second time, and with the same input on every frame). The bytes
// go in twice: as they are, which the file's checksum almost always refuses as damaged, and
// sealed again with the checksum of what they hold, which takes them to the reader behind it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/engine/log.h"
#include "platform/services/input_tape.h"
#include "platform/services/replay_file.h"
#include "platform/services/sha256.h"

using namespace contrail;

namespace {

[[noreturn]] void fail(const char* what) {
    fprintf(stderr, "property broken: %s\n", what);
    abort();
}

void sameInput(const Replay& a, const Replay& b) {
    TapeReader x(a.tape, a.frames), y(b.tape, b.frames);
    InputState sx, sy;
    std::uint8_t ex = 0, ey = 0;
    for (;;) {
        bool more = x.next(sx, ex);
        if (more != y.next(sy, ey)) fail("the tapes end at different frames");
        if (!more) break;
        if (!(sx == sy) || ex != ey) fail("a frame's input changed in writing it again");
    }
    if (!x.finished() || !y.finished()) fail("a tape that was taken does not read to its end");
}

void readAndWriteAgain(std::string_view bytes) {
    std::string why;
    std::optional<Replay> r = decodeReplay(bytes, &why);
    if (!r) {
        if (why.empty() || why.find('\n') != std::string::npos) fail("not one line of why");
        return;
    }
    if (bytes.size() < Replay::kChecksumBytes ||
        sha256::hex(bytes.substr(0, bytes.size() - Replay::kChecksumBytes)) !=
            bytes.substr(bytes.size() - Replay::kChecksumBytes))
        fail("a replay whose checksum does not match was taken");
    std::string once = encodeReplay(*r);
    std::optional<Replay> back = decodeReplay(once, &why);
    if (!back) fail("a replay written again does not read back");
    if (encodeReplay(*back) != once) fail("writing it a second time gives other bytes");
    sameInput(*r, *back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Log::setEcho(false), true);
    (void)quiet;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAndWriteAgain(bytes);
    if (bytes.size() >= Replay::kChecksumBytes) {
        std::string sealed(bytes.substr(0, bytes.size() - Replay::kChecksumBytes));
        sealed += sha256::hex(sealed);
        readAndWriteAgain(sealed);
    }
    return 0;
}
