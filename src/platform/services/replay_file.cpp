// Writing and reading replay files. The reader trusts nothing: every length is checked against
// the bytes left before anything is made of that size, every number against its range, and the
// tape is read to its end, so whatever a file holds it is taken whole or refused with one line.
#include "platform/services/replay_file.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/services/files.h"
#include "platform/services/input_tape.h"
#include "platform/services/sha256.h"

namespace contrail {

namespace {

// The reader compares these 16 bytes, newline included, before anything else. The version follows
// them directly, with no length in between.
constexpr std::string_view kMagic = "CONTRAIL-REPLAY\n";
// Caps the JSON text at 1 MiB, checked before it is handed to the parser.
constexpr std::size_t kMaxHeaderBytes = 1u << 20;
constexpr std::size_t kMaxName = 1024;  // keys, button paths

using Json = nlohmann::json;

// --- Writing

void putVarint(std::string& out, std::uint64_t v) {
    // Seven bits a byte, lowest first; a set high bit means another byte follows. 300 becomes 0xAC
    // 0x02: the low seven bits, 44, with the high bit added, then 2. Zero still takes one byte.
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void putBytes(std::string& out, std::string_view bytes) {
    // The length goes first, so the bytes may hold anything, zeros and newlines included, and need
    // no end mark.
    putVarint(out, bytes.size());
    out.append(bytes);
}

void putU32(std::string& out, std::uint32_t v) {
    // Lowest byte first by shifting, so the file is the same whatever the byte order of the
    // machine: 0x01020304 is written 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void putU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint64_t zigzag(std::int64_t v) {
    // Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0,
    // -1, 1, -2 become 0, 1, 2, 3. For a negative v the second shift gives all ones, which flips
    // the doubled value: -3 gives 5.
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}

void putStore(std::string& out, const StoredValues& values) {
    putVarint(out, values.size());
    for (const auto& [key, value] : values) {
        putBytes(out, key);
        // The type byte is the position of the value's type in the variant, and Reader::store
        // takes 0 as integer, 1 as float and 2 as text. Reordering the variant would change the
        // meaning of files already written.
        out.push_back(static_cast<char>(value.index()));
        if (auto* i = std::get_if<int>(&value)) putVarint(out, zigzag(*i));
        // Stored values keep their exact bits, so even a NaN comes back as it was; only the run's
        // distance and path go through finiteOrZero.
        if (auto* f = std::get_if<float>(&value)) putU32(out, std::bit_cast<std::uint32_t>(*f));
        if (auto* t = std::get_if<std::string>(&value)) putBytes(out, *t);
    }
}

float finiteOrZero(float v) {
    // JSON has no NaN or infinity, and the reader refuses them in the path as well. Without this,
    // one bad number would make the whole replay unreadable.
    return std::isfinite(v) ? v : 0.0f;
}

// --- Reading

class Reader {
  public:
    // Nothing is copied here: the views that bytes() hands out point into the same memory, so the
    // caller's buffer must outlive both them and the reader.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // Cannot wrap below zero, because each read checks the bytes left before it moves at_. A new
    // read method must do the same.
    std::size_t left() const { return bytes_.size() - at_; }
    std::size_t at() const { return at_; }
    const std::string& error() const { return error_; }

    bool fail(const std::string& what) {
        // The first failure is kept, as it is nearest the cause. Returning false lets a check end
        // with `return fail(...)`.
        if (error_.empty()) error_ = what;
        return false;
    }

    bool varint(std::uint64_t& v, const char* what) {
        v = 0;
        // Ten bytes at most, at shifts 0, 7 and so on up to 63.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= bytes_.size()) return fail(truncated(what));
            auto b = static_cast<std::uint8_t>(bytes_[at_++]);
            // At shift 63 only one bit of the result is left, so the tenth byte may be 0 or 1.
            // Larger ones would lose bits, and the same test stops a tenth byte that asks for an
            // eleventh.
            if (shift == 63 && b > 1) return fail(std::string("a number too large in ") + what);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return fail(std::string("a number too long in ") + what);
    }

    // A count of things that take at least `each` bytes apiece: never more than the bytes left.
    bool count(std::uint64_t& n, std::size_t each, const char* what) {
        if (!varint(n, what)) return false;
        // Dividing avoids the overflow that n * each could have with a huge n. With 100 bytes left
        // and 8 apiece, 12 passes and 13 is refused, so callers may size a vector from n.
        if (n > left() / each) return fail(truncated(what));
        return true;
    }

    bool bytes(std::string_view& out, std::size_t max, const char* what) {
        std::uint64_t n = 0;
        if (!varint(n, what)) return false;
        // Tested before the view is taken, since substr would quietly shorten a length that runs
        // past the end.
        if (n > left()) return fail(truncated(what));
        if (n > max) return fail(std::string(what) + " is too long");
        out = bytes_.substr(at_, n);
        at_ += n;
        return true;
    }

    bool byte(std::uint8_t& out, const char* what) {
        if (at_ >= bytes_.size()) return fail(truncated(what));
        out = static_cast<std::uint8_t>(bytes_[at_++]);
        return true;
    }

    bool u32(std::uint32_t& out, const char* what) {
        // Checked once for all four bytes, so a failed read leaves the position where it was and
        // the loop needs no test.
        if (left() < 4) return fail(truncated(what));
        out = 0;
        // Each char goes through uint8_t before it is widened; otherwise a byte of 0x80 or more
        // could be sign-extended and fill the higher bits with ones.
        for (int i = 0; i < 4; ++i)
            out |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[at_++])) << (8 * i);
        return true;
    }

    bool u64(std::uint64_t& out, const char* what) {
        if (left() < 8) return fail(truncated(what));
        out = 0;
        for (int i = 0; i < 8; ++i)
            out |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes_[at_++])) << (8 * i);
        return true;
    }

    bool store(StoredValues& out, const char* what) {
        std::uint64_t n = 0;
        // An entry takes at least three bytes: the key's length, the type and one byte of value.
        // That bounds the loop by the size of the file.
        if (!count(n, 3, what)) return false;
        for (std::uint64_t i = 0; i < n; ++i) {
            std::string_view key;
            std::uint8_t type = 0;
            if (!bytes(key, kMaxName, what) || !byte(type, what)) return false;
            if (key.empty()) return fail(std::string("an empty key in ") + what);
            StoredValue value;
            if (type == 0) {
                std::uint64_t z = 0;
                if (!varint(z, what)) return false;
                // Undoes zigzag: the lowest bit is the sign and the rest the size. 5 gives 2 ^ -1,
                // which is -3. It stays in 64 bits so that the range test below sees the number
                // before it is narrowed.
                auto v = static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                    return fail(std::string("a number out of range in ") + what);
                value = static_cast<int>(v);
            } else if (type == 1) {
                std::uint32_t bits = 0;
                if (!u32(bits, what)) return false;
                // Any bit pattern is accepted here, matching putStore, which writes the bits
                // unchanged.
                value = std::bit_cast<float>(bits);
            } else if (type == 2) {
                std::string_view text;
                if (!bytes(text, kMaxFileBytes, what)) return false;
                value = std::string(text);
            } else {
                return fail(std::string("a value of no known type in ") + what);
            }
            // emplace leaves the first value in place and reports false for a key already there,
            // so a repeated key is refused rather than settled by order. `out` must come in empty,
            // as both callers pass it.
            if (!out.emplace(std::string(key), std::move(value)).second)
                return fail("the key '" + std::string(key) + "' twice in " + what);
        }
        return true;
    }

  private:
    static constexpr std::size_t kMaxFileBytes = Replay::kMaxFileBytes;
    static std::string truncated(const char* what) {
        return std::string("truncated: the file ends inside ") + what;
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
    std::string error_;
};

// The header's fields, each of its type and range, or a message naming it.
struct Fields {
    // Held by reference, and field() returns pointers into it, so the JSON must outlive this
    // object and stay unchanged meanwhile.
    const Json& j;
    const char* where;  // "the header"
    std::string error;

    const Json* field(const char* name) {
        // Only an absent name is an error here. A field that is present but null is returned,
        // because null is a valid "run"; the typed readers below refuse it.
        auto it = j.find(name);
        if (it == j.end()) {
            if (error.empty()) error = std::string(where) + " has no '" + name + "'";
            return nullptr;
        }
        return &*it;
    }
    bool bad(const char* name, const char* what) {
        if (error.empty()) error = std::string(where) + "'s '" + name + "' is not " + what;
        return false;
    }
    bool integer(const char* name, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
        const Json* v = field(name);
        if (!v) return false;
        // Unsigned comes first because the library counts unsigned numbers as integers too, and
        // one above the signed maximum would turn negative if read as int64. `hi` must be 0 or
        // more for the cast to hold.
        if (v->is_number_unsigned()) {
            auto u = v->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(hi)) return bad(name, "in range");
            out = static_cast<std::int64_t>(u);
        } else if (v->is_number_integer()) {
            out = v->get<std::int64_t>();
        } else {
            return bad(name, "a whole number");
        }
        // The lower bound is tested here for both branches, the upper one again for signed values.
        if (out < lo || out > hi) return bad(name, "in range");
        return true;
    }
    bool unsignedInteger(const char* name, std::uint64_t& out) {
        const Json* v = field(name);
        if (!v) return false;
        // The parser stores whole numbers of 0 or more as unsigned, so -1 and 1.0 are both
        // refused, while a seed may use all 64 bits.
        if (!v->is_number_unsigned()) return bad(name, "a whole number of 0 or more");
        out = v->get<std::uint64_t>();
        return true;
    }
    bool number(const char* name, float& out) {
        const Json* v = field(name);
        if (!v) return false;
        // Whole numbers pass as well: 12 is as good as 12.5.
        if (!v->is_number()) return bad(name, "a number");
        double d = v->get<double>();
        // The limit lies below the largest float, about 3.4e38, so the narrowing that follows
        // cannot overflow.
        if (!std::isfinite(d) || std::fabs(d) > 1e30) return bad(name, "in range");
        out = static_cast<float>(d);
        return true;
    }
    bool flag(const char* name, bool& out) {
        const Json* v = field(name);
        if (!v) return false;
        if (!v->is_boolean()) return bad(name, "true or false");
        out = v->get<bool>();
        return true;
    }
    bool text(const char* name, std::string& out) {
        const Json* v = field(name);
        if (!v) return false;
        if (!v->is_string()) return bad(name, "text");
        out = v->get<std::string>();
        return true;
    }
};

bool readHeader(const Json& j, Replay& r, bool& hasRun, std::string& error) {
    // Asked first, since the field lookups below only make sense on an object.
    if (!j.is_object()) {
        error = "the header is not a JSON object";
        return false;
    }
    Fields f{j, "the header", {}};
    std::int64_t width = 0, height = 0;
    // The chain stops at the first field that fails, and its message is the one reported. The
    // order matters: "frames" is read before "watchFrom", whose upper limit it is. After a failure
    // `r` is only partly filled and must not be used.
    bool ok = f.text("program", r.program) && f.unsignedInteger("seed", r.seed) &&
              f.text("scene", r.firstScene) && f.flag("adsFill", r.adsFill) &&
              f.flag("adsVisible", r.adsVisible) && f.integer("displayWidth", 1, 1 << 16, width) &&
              f.integer("displayHeight", 1, 1 << 16, height) &&
              f.flag("bestRunKept", r.bestRunKept) &&
              f.integer("frames", 1, Replay::kMaxFrames, r.frames) &&
              f.integer("watchFrom", 0, r.frames, r.watchFrom) && f.text("note", r.note);
    r.displayWidth = static_cast<int>(width);
    r.displayHeight = static_cast<int>(height);
    // text() accepts an empty string, which is fine for the program and the note but not for the
    // scene.
    if (ok && r.firstScene.empty()) ok = f.bad("scene", "a scene's name");
    if (ok) {
        // "run" has to be present even when there is none: null says so, and leaving it out is an
        // error.
        const Json* run = f.field("run");
        ok = run != nullptr;
        hasRun = ok && !run->is_null();
        if (hasRun) {
            if (!run->is_object()) {
                ok = f.bad("run", "an object or null");
            } else {
                // A second set of fields with its own name, so a message says "the header's run"
                // and not just "the header".
                Fields g{*run, "the header's run", {}};
                ReplayRun out;
                std::int64_t coins = 0;
                // "startFrame" is read first because it is the lower limit of "endFrame". With 600
                // frames and a start of 120, the end may be 120 to 600.
                ok = g.integer("startFrame", 0, r.frames, out.startFrame) &&
                     g.integer("endFrame", out.startFrame, r.frames, out.endFrame) &&
                     g.number("distance", out.distance) &&
                     g.integer("coins", std::numeric_limits<int>::min(),
                               std::numeric_limits<int>::max(), coins);
                out.coins = static_cast<int>(coins);
                // The message was collected in `g`; it is moved to `f`, which is where the end of
                // the function looks.
                if (!ok) f.error = g.error;
                r.run = out;
            }
        }
    }
    if (!ok) error = f.error;
    return ok;
}

}  // namespace

// The parts have no names or offsets in the file, so the order of the writes below is the format.
// decodeReplay reads them in the same order, and a change here needs the same change there.
std::string encodeReplay(const Replay& r) {
    Json h;
    h["program"] = r.program;
    h["seed"] = r.seed;
    h["scene"] = r.firstScene;
    h["adsFill"] = r.adsFill;
    h["adsVisible"] = r.adsVisible;
    h["displayWidth"] = r.displayWidth;
    h["displayHeight"] = r.displayHeight;
    h["bestRunKept"] = r.bestRunKept;
    h["frames"] = r.frames;
    h["watchFrom"] = r.watchFrom;
    if (r.run) {
        h["run"] = {{"startFrame", r.run->startFrame},
                    {"endFrame", r.run->endFrame},
                    {"distance", finiteOrZero(r.run->distance)},
                    {"coins", r.run->coins}};
    } else {
        h["run"] = nullptr;
    }
    h["note"] = r.note;
    // Read back by decodeReplay itself, after readHeader has taken the other fields.
    h["day"] = r.day;

    std::string out(kMagic);
    putVarint(out, Replay::kVersion);
    // No indentation, on one line. With `replace`, text that is not valid UTF-8 gets replacement
    // characters; the default handler would throw.
    putBytes(out, h.dump(-1, ' ', false, Json::error_handler_t::replace));
    putStore(out, r.store);
    // The marker tells a missing save file (0) from an empty one (1 and a length of 0).
    out.push_back(r.saveFile ? 1 : 0);
    if (r.saveFile) putBytes(out, *r.saveFile);
    // Written even without a run, as an empty store of one zero byte, so that the tape stands in
    // the same place in the sequence either way.
    putStore(out, r.run ? r.run->startedFrom : StoredValues{});
    putBytes(out, r.tape);
    putVarint(out, r.digests.size());
    for (std::uint64_t d : r.digests) putU64(out, d);
    putVarint(out, r.clicks.size());
    std::int64_t last = 0;
    for (const ReplayClick& c : r.clicks) {
        // Each click stores its distance from the one before: frames 30, 30 and 95 become 30, 0
        // and 65. The clicks must be in frame order, as a step back would be cast to a huge
        // number, which the reader refuses.
        putVarint(out, static_cast<std::uint64_t>(c.frame - last));
        putBytes(out, c.button);
        last = c.frame;
    }
    const std::vector<ReplayPoint> none;
    const std::vector<ReplayPoint>& path = r.run ? r.run->path : none;
    // Each point is five floats of four bytes, the 20 bytes a point that the reader counts with.
    putVarint(out, path.size());
    for (const ReplayPoint& p : path)
        for (float v : {p.time, p.x, p.y, p.z, p.distance})
            putU32(out, std::bit_cast<std::uint32_t>(finiteOrZero(v)));
    // The checksum covers every byte before it, magic and version included, and must come last:
    // the reader takes the final kChecksumBytes as the checksum.
    out += sha256::hex(out);
    return out;
}

std::optional<Replay> decodeReplay(std::string_view bytes, std::string* error) {
    // `error` may be null. It is written only on failure, so after a success it still holds
    // whatever the caller had in it.
    auto failed = [&](const std::string& why) -> std::optional<Replay> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.empty()) return failed("the file is empty");
    // Refused before any hashing or parsing is spent on it.
    if (bytes.size() > Replay::kMaxFileBytes) return failed("the file is too large for a replay");
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        // A file that stops partway through the magic, such as "CONTRAIL", is called truncated
        // rather than foreign.
        if (kMagic.substr(0, bytes.size()) == bytes)
            return failed(
                "truncated: the file ends "
                "inside its first line");
        return failed("not a Contrail replay (its first line is not \"CONTRAIL-REPLAY\")");
    }
    // The version is read before the checksum is tested, so a file of an unknown version is
    // reported as that and not as damaged.
    Reader head(bytes.substr(kMagic.size()));
    std::uint64_t version = 0;
    if (!head.varint(version, "the format version")) return failed(head.error());
    if (version < static_cast<std::uint64_t>(Replay::kOldestVersion) ||
        version > static_cast<std::uint64_t>(Replay::kVersion))
        return failed("format version " + std::to_string(version) +
                      " is not known (this program reads versions " +
                      std::to_string(Replay::kOldestVersion) + " to " +
                      std::to_string(Replay::kVersion) + ")");
    // The whole file, checked before anything in it is believed.
    const std::size_t versionBytes = bytes.size() - kMagic.size() - head.left();
    if (bytes.size() < kMagic.size() + versionBytes + Replay::kChecksumBytes)
        return failed("damaged: the file is too short to hold its checksum (cut short)");
    // The length test above keeps this subtraction from wrapping.
    std::string_view body = bytes.substr(0, bytes.size() - Replay::kChecksumBytes);
    if (sha256::hex(body) != bytes.substr(body.size()))
        return failed("damaged: its checksum does not match its bytes (cut short or edited)");
    // Starts after the version and stops before the checksum, so nothing left at the end means
    // that the file was used up exactly.
    Reader in(body.substr(kMagic.size() + versionBytes));

    std::string_view headerText;
    if (!in.bytes(headerText, kMaxHeaderBytes, "the header")) return failed(in.error());
    // With exceptions off, bad JSON comes back as a discarded value, tested next.
    Json header =
        Json::parse(headerText.begin(), headerText.end(), nullptr, /*allow_exceptions=*/false);
    if (header.is_discarded()) return failed("the header is not valid JSON");
    Replay r;
    bool hasRun = false;
    std::string why;
    if (!readHeader(header, r, hasRun, why)) return failed(why);
    {
        Fields f{header, "the header", {}};
        std::int64_t day = 0;
        // 0 is accepted, and the upper limit fits an int, so the cast below loses nothing.
        if (!f.integer("day", 0, 99991231, day)) return failed(f.error);
        r.day = static_cast<int>(day);
    }

    if (!in.store(r.store, "the stored progress")) return failed(in.error());
    std::uint8_t hasSave = 0;
    if (!in.byte(hasSave, "the save file")) return failed(in.error());
    // Other values are refused rather than taken as "yes", so each replay has one way to say it.
    if (hasSave > 1) return failed("the save file's marker is neither 0 nor 1");
    if (hasSave) {
        std::string_view save;
        if (!in.bytes(save, Replay::kMaxFileBytes, "the save file")) return failed(in.error());
        // Copied, because the view points into the caller's bytes and the replay outlives them.
        r.saveFile = std::string(save);
    }
    StoredValues startedFrom;
    // Read whether or not there is a run, as the writer always puts it; skipping it would leave
    // the tape to be read from the wrong place.
    if (!in.store(startedFrom, "the run's starting progress")) return failed(in.error());
    if (r.run) {
        r.run->startedFrom = std::move(startedFrom);
    } else if (!startedFrom.empty()) {
        return failed("starting progress for a run the header does not have");
    }

    std::string_view tape;
    if (!in.bytes(tape, Replay::kMaxFileBytes, "the input tape")) return failed(in.error());
    // checkTape returns an empty text when it has no complaint. It needs the frame count, so the
    // header must have been read by now.
    if (std::string bad = checkTape(tape, r.frames); !bad.empty()) return failed(bad);
    r.tape = std::string(tape);

    std::uint64_t digests = 0;
    if (!in.count(digests, 8, "the digests")) return failed(in.error());
    // The division rounds down: a last stretch shorter than kDigestFrames has no digest. An exact
    // match is required, so code using the digests can index them by frame.
    if (digests != static_cast<std::uint64_t>(r.frames / Replay::kDigestFrames))
        return failed(std::to_string(digests) + " digests for " + std::to_string(r.frames) +
                      " frames (one a second makes " +
                      std::to_string(r.frames / Replay::kDigestFrames) + ")");
    r.digests.resize(digests);
    for (std::uint64_t& d : r.digests)
        if (!in.u64(d, "the digests")) return failed(in.error());

    std::uint64_t clicks = 0;
    // Two bytes at least for a click: one for the gap and one for the length of the button's path.
    if (!in.count(clicks, 2, "the clicks")) return failed(in.error());
    std::int64_t frame = 0;
    for (std::uint64_t i = 0; i < clicks; ++i) {
        std::uint64_t gap = 0;
        std::string_view button;
        if (!in.varint(gap, "the clicks") || !in.bytes(button, kMaxName, "the clicks"))
            return failed(in.error());
        // Compared as unsigned before the cast, so a huge gap cannot turn negative. With 100
        // frames and the last click at 90, a gap of 10 passes and 11 does not. `frame` therefore
        // never exceeds r.frames.
        if (gap > static_cast<std::uint64_t>(r.frames - frame))
            return failed("a click after the last frame");
        frame += static_cast<std::int64_t>(gap);
        // Frames count from 1, so the first gap cannot be 0. Later ones can: two clicks in the
        // same frame.
        if (frame < 1) return failed("a click before the first frame");
        r.clicks.push_back({frame, std::string(button)});
    }
    {
        std::uint64_t points = 0;
        // Bounds the vector made below by the bytes really present.
        if (!in.count(points, 20, "the run's path")) return failed(in.error());
        if (points > 0 && !r.run) return failed("a path for a run the header does not have");
        std::vector<ReplayPoint> path(points);
        // Starting from 0 also refuses a first point with a negative time. Equal times are
        // allowed.
        float last = 0;
        for (ReplayPoint& p : path) {
            for (float* v : {&p.time, &p.x, &p.y, &p.z, &p.distance}) {
                std::uint32_t bits = 0;
                if (!in.u32(bits, "the run's path")) return failed(in.error());
                *v = std::bit_cast<float>(bits);
                // The finite test is needed beside the limit: a NaN compares false with everything
                // and would pass the second test alone.
                if (!std::isfinite(*v) || std::fabs(*v) > 1e9f)
                    return failed("a point of the run's path out of range");
            }
            if (p.time < last) return failed("the run's path goes back in time");
            last = p.time;
        }
        if (r.run) r.run->path = std::move(path);
    }
    // Leftover bytes mean that the lengths and the content disagree, even though the checksum
    // matched.
    if (in.left() != 0)
        return failed(std::to_string(in.left()) + " bytes after the end of the replay");
    return r;
}

std::optional<Replay> readReplayFile(const std::filesystem::path& file, std::string* error) {
    auto failed = [&](const std::string& why) -> std::optional<Replay> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Given an error code, these calls report failure through it instead of throwing.
    std::error_code ec;
    // Follows links, so a link to a plain file is accepted.
    auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) return failed("no such file");
    // A pipe or a device could block or never end: only a plain file is read.
    if (!std::filesystem::is_regular_file(status)) return failed("not a regular file");
    auto size = std::filesystem::file_size(file, ec);
    if (ec) return failed("cannot read its size: " + ec.message());
    // Asked before reading, so an oversized file is never loaded. decodeReplay tests again, on the
    // bytes actually read. The shift by 20 turns bytes into MiB for the message.
    if (size > Replay::kMaxFileBytes)
        return failed("the file is too large for a replay (" + std::to_string(size >> 20) +
                      " MiB; at most " + std::to_string(Replay::kMaxFileBytes >> 20) + ")");
    std::string why;
    std::optional<std::string> bytes = files::readText(file, &why);
    if (!bytes) return failed(why);
    return decodeReplay(*bytes, error);
}

bool writeReplayFile(const std::filesystem::path& file, const Replay& replay, std::string* error) {
    std::error_code ec;
    // A folder that already exists is not an error.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        if (error) *error = "cannot make " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // The replay is encoded completely in memory before the file is written.
    return files::writeTextAtomic(file, encodeReplay(replay), error);
}

bool Replays::watchBestRun() {
    // With no watcher set, nothing happens and the caller learns so from false. True means only
    // that the watcher was called, as its outcome is not passed on.
    if (!watcher_) return false;
    watcher_();
    return true;
}

}  // namespace contrail
