// Device: vibration through a gamepad's rumble, web addresses through the desktop's opener.
#include "platform/services/device.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/shared_state.h"

extern char** environ;

namespace contrail {

namespace {
SharedState::Reset resetDevice{[] { Device::resetForTests(); }};

constexpr Device::Resolution kCanvas{1280, 720};

// Failures of the opener, handed from the thread that waits for it to the game's.
std::mutex gFailuresMutex;
std::vector<Device::OpenFailure> gFailures;

void openFailed(std::string url, std::string why) {
    std::lock_guard lock(gFailuresMutex);
    gFailures.push_back({std::move(url), std::move(why)});
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(b)) == a;
           });
}

// http(s)://host... with no spaces or control characters (an opener should not have to guess).
bool acceptableUrl(std::string_view url) {
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://"))
        rest = 8;
    else if (startsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    if (url.size() <= rest || url[rest] == '/') return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

// posix_spawnp with an argument vector; a thread reaps the child so it leaves no zombie, and
// tells of an opener that gave up. The address is the argument vector's last.
[[maybe_unused]] bool spawnDetached(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // What the opener and the browser it starts print is theirs, not the game's terminal's:
    // a failure comes back as the opener's exit status.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (rc != 0) {
        Log::error("Could not start " + args[0] + ": " + std::strerror(rc));
        openFailed(args.back(), "no program to open links with (" + args[0] + ") was found");
        return false;
    }
    std::thread([pid, url = args.back()] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // xdg-open: 3 when no tool to open the address with was found.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            openFailed(url, "no web browser was found");
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            openFailed(url, "the web browser could not be started");
    }).detach();
    return true;
}

bool openWithPlatform(const std::string& url, const Device::Spawner& spawner) {
// A phone or a browser (a new tab) opens it itself.
#if defined(__ANDROID__) || defined(__APPLE__) || defined(__EMSCRIPTEN__)
    (void)spawner;
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::error("Could not open " + url + ": " + SDL_GetError());
        openFailed(url, "no web browser was found");
        return false;
    }
    return true;
#else
    if (!spawner) return spawnDetached({"xdg-open", url});
    if (spawner({"xdg-open", url})) return true;
    openFailed(url, "no program to open links with (xdg-open) was found");
    return false;
#endif
}

SDL_GameController* firstController() {
    static SDL_GameController* open = nullptr;
    if (open && SDL_GameControllerGetAttached(open)) return open;
    if (open) SDL_GameControllerClose(open);
    open = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) && (open = SDL_GameControllerOpen(i))) break;
    }
    return open;
}
}  // namespace

Device::Platform Device::buildPlatform() {
#if defined(__ANDROID__)
    return Platform::Android;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    return Platform::IPhone;
#else
    return Platform::Other;
#endif
}

void Device::vibrate() {
    ++vibrations_;
    // Only when the window set up game controllers; headless runs have none.
    if (headless_ || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    if (SDL_GameController* pad = firstController())
        SDL_GameControllerRumble(pad, 0xFFFF, 0xFFFF, 400);
}

bool Device::canVibrate() {
    if (canVibrate_.has_value()) return *canVibrate_;
    if (headless_ || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return false;
    SDL_GameController* pad = firstController();
    return pad && SDL_GameControllerHasRumble(pad) == SDL_TRUE;
}

bool Device::openUrl(std::string_view url) {
    std::string address(url);
    if (!acceptableUrl(url)) {
        Log::warning("Refused to open '" + address + "': only http and https addresses open");
        return false;
    }
    openedUrls_.push_back(address);
    if (headless_) {
        Log::info("Open URL (headless, not opened): " + address);
        return true;
    }
    Log::info("Opening " + address);
    return openWithPlatform(address, spawner_);
}

std::vector<Device::OpenFailure> Device::takeOpenFailures() {
    std::lock_guard lock(gFailuresMutex);
    return std::exchange(gFailures, {});
}

void Device::setSpawner(Spawner spawner) {
    spawner_ = std::move(spawner);
}

Device::Resolution Device::resolution() {
    if (resolution_) return *resolution_;
    if (headless_ || !SDL_WasInit(SDL_INIT_VIDEO)) return kCanvas;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return kCanvas;
    return {mode.w, mode.h};
}

void Device::quit() {
    if (Engine* e = Engine::currentOrNull()) {
        e->requestQuit();
    } else {
        Log::warning("Quit asked with no engine running");
    }
}

void Device::resetForTests() {
    vibrations_ = 0;
    canVibrate_.reset();
    resolution_.reset();
    openedUrls_.clear();
    takeOpenFailures();
    spawner_ = nullptr;
    platform_ = buildPlatform();
    packageId_ = "com.contrail.game";
    headless_ = true;
}

}  // namespace contrail
