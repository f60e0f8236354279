// `Device`: what the game asks of the phone it runs on: vibration, web addresses, quitting, the
// platform, the app's package identifier and the display resolution.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace contrail {

class Device {
  public:
    enum class Platform { Android, IPhone, Other };
    struct Resolution {
        int width, height;
    };
    // Starts a program from an argument vector (argv[0] is looked up on PATH), never through a
    // shell. Returns whether it started.
    using Spawner = std::function<bool(const std::vector<std::string>& argv)>;

    // Rumbles a connected gamepad, if any, and always counts.
    static void vibrate();
    static int vibrationCount() { return vibrations_; }
    // Whether a vibration is felt: a gamepad that rumbles is connected (never headless). A test
    // can pretend either way; an empty answer asks the gamepads again.
    static bool canVibrate();
    static void pretendCanVibrate(std::optional<bool> can) { canVibrate_ = can; }

    // Only http and https addresses are accepted; anything else is refused with a log line.
    // Headless, the address is logged and recorded, not opened. Returns whether it was accepted
    // and (when not headless) the opener started.
    static bool openUrl(std::string_view url);
    // Addresses accepted so far, in order.
    static std::vector<std::string> openedUrls() { return openedUrls_; }
    // An address that was accepted but did not open: no opener to start, or the opener found
    // nothing to open it with (no web browser). The opener's answer comes later, from its own
    // thread, so the failures wait here until the game takes them, each once.
    struct OpenFailure {
        std::string url;
        std::string why;  // in a player's words: "no web browser was found"
    };
    static std::vector<OpenFailure> takeOpenFailures();
    // Replaces how the opener is started (tests); an empty one restores the default.
    static void setSpawner(Spawner spawner);

    // The platform this build runs on; a test can pretend to be another.
    static Platform platform() { return platform_; }
    static void setPlatform(Platform p) { platform_ = p; }
    static std::string packageId() { return packageId_; }
    static void setPackageId(std::string id) { packageId_ = std::move(id); }
    // The display's size in pixels (the reference canvas headless or when it cannot be read).
    static Resolution resolution();
    // A test (or a replay, with the recording's) can pretend to have another display.
    static void setResolution(Resolution r) { resolution_ = r; }
    static void useDisplayResolution() { resolution_.reset(); }

    // Headless until the window says otherwise, so no test or headless run opens anything.
    static void setHeadless(bool headless) { headless_ = headless; }
    static bool headless() { return headless_; }

    // Asks the running engine to stop after this frame.
    static void quit();

    // Everything back as a program start has it.
    static void resetForTests();

  private:
    static Platform buildPlatform();

    static inline int vibrations_ = 0;
    static inline std::optional<bool> canVibrate_;
    static inline std::vector<std::string> openedUrls_;
    static inline Spawner spawner_;
    static inline Platform platform_ = buildPlatform();
    static inline std::string packageId_ = "com.contrail.game";
    static inline bool headless_ = true;
    static inline std::optional<Resolution> resolution_;
};

}  // namespace contrail
