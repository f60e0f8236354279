// F11 on a bare X server (no window manager): the window must really cover the display, and
// come back as it was. The test starts an X server of its own (Xvfb), so it runs wherever Xvfb
// is installed and is skipped elsewhere.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/sdl/window.h"
#include "support/test_world.h"

// Last: it brings the X11 headers and their macros.
#include <SDL_syswm.h>

extern char** environ;

// SDL's X11 driver starts the input method over D-Bus, whose library keeps what it allocated
// until the process ends; under the leak checker that is not this program's leak.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name the leak checker calls
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace contrail {
namespace {

// An Xvfb of this test's own, on the first free display number.
class BareXServer {
  public:
    static std::optional<int> start(BareXServer& server, const char* screen) {
        int fds[2];
        if (pipe(fds) != 0) return std::nullopt;
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                              screen, "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        int rc = posix_spawnp(&server.pid_, "Xvfb", &actions, nullptr,
                              const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            server.pid_ = -1;
            return std::nullopt;
        }
        // The server writes its display number once it takes connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return std::nullopt;
        return std::stoi(number);
    }
    ~BareXServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
};

// SDL opens its windows on that display for as long as this lives.
class UseDisplay {
  public:
    explicit UseDisplay(int number) {
        if (const char* d = std::getenv("DISPLAY")) old_ = d;
        setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    }
    ~UseDisplay() {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (old_)
            setenv("DISPLAY", old_->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

  private:
    std::optional<std::string> old_;
};

// Where the X server has the window, whatever SDL believes.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << " at " << g.x << "," << g.y;
}
std::optional<Geometry> serverGeometry(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    void* x11 = SDL_LoadObject("libX11.so.6");
    if (!x11) return {};
    using GetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*,
                                   unsigned*, unsigned*);
    auto get = reinterpret_cast<GetGeometry>(SDL_LoadFunction(x11, "XGetGeometry"));
    std::optional<Geometry> out;
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    if (get &&
        get(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth))
        out = Geometry{x, y, static_cast<int>(w), static_cast<int>(h)};
    SDL_UnloadObject(x11);
    return out;
}

TEST(Fullscreen, F11WithoutAWindowManagerCoversTheDisplayAndASecondF11RestoresTheWindow) {
    BareXServer server;
    std::optional<int> display = BareXServer::start(server, "1600x900x24");
    if (!display) GTEST_SKIP() << "no Xvfb to run a bare X server";
    UseDisplay use(*display);
    test::TestWorld world;
    {
        WindowOptions o;
        o.width = 800;
        o.height = 450;
        o.software = true;
        o.vsync = false;
        auto window = GameWindow::open(o);
        ASSERT_TRUE(window);
        // Lets the server and SDL settle for up to a second, until `done`.
        auto settle = [&](auto done) {
            for (int i = 0; i < 100 && !done(); ++i) {
                window->pumpEvents(world.engine());
                window->draw(world.scene());
                window->present();
                SDL_Delay(10);
            }
        };
        auto output = [&] {
            Geometry g;
            window->outputSize(g.width, g.height);
            return g;
        };
        settle([&] { return serverGeometry(window->window()).has_value(); });
        std::optional<Geometry> windowed = serverGeometry(window->window());
        ASSERT_TRUE(windowed);
        ASSERT_EQ(windowed->width, 800);

        SDL_Event f11{};
        f11.type = SDL_KEYDOWN;
        f11.key.keysym.sym = SDLK_F11;
        window->handleEvent(f11, world.engine());
        const Geometry full{0, 0, 1600, 900};
        settle([&] { return serverGeometry(window->window()) == full; });
        EXPECT_TRUE(window->fullscreen());
        EXPECT_EQ(serverGeometry(window->window()), full) << "the window covers the display";
        EXPECT_EQ(output(), (Geometry{0, 0, 1600, 900})) << "and is drawn whole";

        window->handleEvent(f11, world.engine());
        settle([&] { return serverGeometry(window->window()) == windowed; });
        EXPECT_FALSE(window->fullscreen());
        EXPECT_EQ(serverGeometry(window->window()), windowed) << "back where it was";
        EXPECT_EQ(output(), (Geometry{0, 0, 800, 450}));
    }
}

}  // namespace
}  // namespace contrail
