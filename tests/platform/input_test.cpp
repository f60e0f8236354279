// Input: key and pointer edges, the drag axis, and SDL events turned into input.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/sdl/sdl_input_source.h"
#include "platform/services/input.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// Records, from its update, what the game sees each frame.
class KeyWatcher : public ComponentOf<KeyWatcher> {
  public:
    // Frame numbers are kept rather than flags, so an edge seen for a second frame would show up
    // as an extra entry.
    std::vector<std::int64_t> downFrames, upFrames;
    std::vector<float> axis;
    void update() override {
        if (Input::keyPressed(KeyCode::P)) downFrames.push_back(Time::frameCount());
        if (Input::keyReleased(KeyCode::P)) upFrames.push_back(Time::frameCount());
        // Gets one entry per update, zeros included, so the index tells which frame a value
        // belongs to.
        axis.push_back(Input::axis("Mouse X"));
    }
};

// Puts the world's input under the test's control: events queue up in the script, and the next
// world.step() samples them for the game to read through Input.
struct InputTest : ::testing::Test {
    TestWorld world;
    std::shared_ptr<ScriptedInput> script = std::make_shared<ScriptedInput>();
    void SetUp() override {
        // The world comes with an input system of its own; it goes first so that the one fed by
        // the script is the only one answering.
        world.engine().removeSystem<InputSystem>();
        world.engine().addSystem(std::make_unique<InputSystem>()).setSource(script);
    }
};

// Input's static queries must still answer when no system stands behind them: false for keys and
// buttons, zero for the axis and the pointer.
TEST(InputWithoutSystem, ReadsNothing) {
    TestWorld world;
    world.engine().removeSystem<InputSystem>();
    world.step();
    EXPECT_FALSE(Input::keyHeld(KeyCode::Space));
    EXPECT_FALSE(Input::keyPressed(KeyCode::Space));
    EXPECT_FALSE(Input::pointerHeld(0));
    EXPECT_FALSE(Input::pointerPressed(0));
    EXPECT_EQ(Input::axis("Mouse X"), 0);
    EXPECT_EQ(Input::pointerPosition(), Vec3{});
}

TEST_F(InputTest, KeyEdgesHoldForExactlyTheFrameTheyWereSampledIn) {
    auto& watcher = world.add<KeyWatcher>("watcher");
    world.step();  // frame 1
    script->press(KeyCode::P);
    EXPECT_FALSE(Input::keyHeld(KeyCode::P)) << "queued events wait for the next sampling";
    world.step();  // frame 2
    EXPECT_TRUE(Input::keyHeld(KeyCode::P));
    // Frames 3 to 5 with the key still down; none of them may add to downFrames.
    world.step(3);
    EXPECT_TRUE(Input::keyHeld(KeyCode::P));
    script->release(KeyCode::P);
    world.step();  // frame 6
    EXPECT_FALSE(Input::keyHeld(KeyCode::P));
    // A seventh frame, so that a release edge lasting too long would be recorded as a second
    // entry.
    world.step();
    EXPECT_EQ(watcher.downFrames, std::vector<std::int64_t>{2});
    EXPECT_EQ(watcher.upFrames, std::vector<std::int64_t>{6});
}

// Both edges must survive although G is up again by the time of the sampling, so a tap shorter
// than a frame is not lost.
TEST_F(InputTest, APressAndReleaseInOneFrameGiveBothEdges) {
    script->press(KeyCode::G);
    script->release(KeyCode::G);
    script->press(KeyCode::R);
    script->press(KeyCode::R);  // a second press of a held key is no new edge
    world.step();
    EXPECT_TRUE(Input::keyPressed(KeyCode::G));
    EXPECT_TRUE(Input::keyReleased(KeyCode::G));
    EXPECT_FALSE(Input::keyHeld(KeyCode::G));
    EXPECT_TRUE(Input::keyPressed(KeyCode::R));
    EXPECT_FALSE(Input::keyPressed(KeyCode::C));
    // With no new events the edges are gone after one more frame, while R, never released, stays
    // held.
    world.step();
    EXPECT_FALSE(Input::keyPressed(KeyCode::G));
    EXPECT_FALSE(Input::keyReleased(KeyCode::G));
    EXPECT_FALSE(Input::keyPressed(KeyCode::R));
    EXPECT_TRUE(Input::keyHeld(KeyCode::R));
}

TEST_F(InputTest, DragAxisIsThisFramesMovementScaledBySensitivity) {
    auto& watcher = world.add<KeyWatcher>("watcher");
    script->drag(30);
    script->drag(20);  // one frame's moves add up
    world.step();
    script->drag(-40);
    world.step();
    world.step();
    Input::setSensitivity(2.5f);
    script->drag(10);
    world.step();
    // A tenth of the pixels times the sensitivity: 30 + 20 gives 5, -40 gives -4, a frame without
    // moves gives 0, and 10 at a sensitivity of 2.5 gives 2.5.
    EXPECT_EQ(watcher.axis, (std::vector<float>{5, -4, 0, 2.5f}));
    EXPECT_EQ(Input::axis("Mouse Y"), 0);
    // Axis names are matched by case: the last frame did have a drag, yet this spelling reads 0.
    EXPECT_EQ(Input::axis("mouse x"), 0);
}

TEST_F(InputTest, PrimaryPointerEdgesAndPosition) {
    script->pointerDown(100, 200);
    world.step();
    EXPECT_TRUE(Input::pointerPressed(0));
    EXPECT_TRUE(Input::pointerHeld(0));
    EXPECT_FALSE(Input::pointerPressed(1));
    EXPECT_EQ(Input::pointerPosition(), Vec3(100, 200, 0));
    // Moving while the button is down changes the position but makes no new press.
    script->moveTo(300, 250);
    world.step();
    EXPECT_FALSE(Input::pointerPressed(0));
    EXPECT_TRUE(Input::pointerHeld(0));
    EXPECT_EQ(Input::pointerPosition(), Vec3(300, 250, 0));
    script->pointerUp();
    world.step();
    EXPECT_TRUE(Input::pointerReleased(0));
    EXPECT_FALSE(Input::pointerHeld(0));
    world.step();
    EXPECT_FALSE(Input::pointerReleased(0));
    // An index beyond the known buttons must read as not held.
    EXPECT_FALSE(Input::pointerHeld(7));  // no such button
}

// The sensitivity is set through a static call, so a value from one world could reach the next.
// The inner block ends the first world before the second is made, which must start from 1 again.
TEST(InputSensitivity, IsBackToOneAtAProgramStart) {
    {
        TestWorld world;
        Input::setSensitivity(3);
    }
    TestWorld world;
    EXPECT_EQ(Input::sensitivity(), 1);
}

// --- SDL events

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}
// `buttons` is SDL's mask of the buttons held during the move. `which` names the mouse, and
// SDL_TOUCH_MOUSEID there marks a move that SDL made up from a touch.
SDL_Event mouseMotion(int x, int y, Uint32 buttons, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = buttons;
    e.motion.which = which;
    return e;
}
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}
// SDL gives finger positions and moves as fractions of the window, not as pixels, so 0.5 is the
// middle.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, float dx = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    return e;
}

// Runs SDL events through a real source without a window. The state lives across calls of frame(),
// so held keys and buttons carry over from one to the next.
struct SdlInput : ::testing::Test {
    InputState state;
    SdlInputSource source;
    void SetUp() override { source.setWindowSize(640, 360); }  // half the canvas
    void frame(std::initializer_list<SDL_Event> events) {
        for (auto& e : events) source.handleEvent(e);
        // Edges are cleared before the poll because poll() adds this frame's input to the state;
        // clearing afterwards would wipe what the tests look at.
        state.clearEdges();
        source.poll(state);
    }
};

TEST_F(SdlInput, KeysMapToTheGamesKeysAndRepeatsAreNoEdges) {
    frame({keyEvent(SDL_KEYDOWN, SDLK_p), keyEvent(SDL_KEYDOWN, SDLK_7),
           keyEvent(SDL_KEYDOWN, SDLK_F1)});
    EXPECT_TRUE(state.wentDown[static_cast<int>(KeyCode::P)]);
    EXPECT_TRUE(state.held[static_cast<int>(KeyCode::Alpha7)]);
    // The 7 is still held from the frame before, and the repeat flag is set, so this key-down must
    // not count as a press.
    frame({keyEvent(SDL_KEYUP, SDLK_p), keyEvent(SDL_KEYDOWN, SDLK_7, 1)});
    EXPECT_TRUE(state.wentUp[static_cast<int>(KeyCode::P)]);
    EXPECT_FALSE(state.wentDown[static_cast<int>(KeyCode::Alpha7)]);
    EXPECT_EQ(SdlInputSource::keyFor(SDLK_z), KeyCode::Z);
    EXPECT_EQ(SdlInputSource::keyFor(SDLK_LSHIFT), KeyCode::LeftShift);
    // Count stands for a key the game does not use. It lies past the last real key, so it must not
    // be used as an index into the state's arrays.
    EXPECT_EQ(SdlInputSource::keyFor(SDLK_F1), KeyCode::Count);
}

TEST_F(SdlInput, MouseDragCountsOnlyWhileAButtonIsHeld) {
    // With no button in the mask the pointer follows the mouse, but the drag stays at zero.
    frame({mouseMotion(100, 50, 0), mouseMotion(110, 50, 0)});
    EXPECT_EQ(state.dragPixels, 0);
    EXPECT_EQ(state.pointer, Vec3(220, 100, 0));  // window pixels doubled onto the canvas
    // Only sideways movement is dragged: the last move also goes down by 10 window pixels, and
    // that adds nothing.
    frame({mouseButton(SDL_MOUSEBUTTONDOWN, 110, 50), mouseMotion(120, 50, SDL_BUTTON_LMASK),
           mouseMotion(115, 60, SDL_BUTTON_LMASK)});
    EXPECT_TRUE(state.buttonDown[0]);
    EXPECT_EQ(state.dragPixels, 10);  // +20 then -10 canvas pixels
    frame({mouseButton(SDL_MOUSEBUTTONUP, 115, 60)});
    EXPECT_TRUE(state.buttonUp[0]);
    EXPECT_FALSE(state.buttonHeld[0]);
}

TEST_F(SdlInput, TheFirstFingerIsThePointerAndTouchMouseEventsAreNotCountedTwice) {
    // The two events with SDL_TOUCH_MOUSEID repeat what finger 7 does. Counting them would add 32
    // window pixels, another 64 on the canvas, and the second finger's 0.1 would add 128 more.
    frame({finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f),
           mouseButton(SDL_MOUSEBUTTONDOWN, 320, 180, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
           finger(SDL_FINGERMOTION, 7, 0.55f, 0.5f, 0.05f),
           mouseMotion(352, 180, SDL_BUTTON_LMASK, SDL_TOUCH_MOUSEID),
           finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), finger(SDL_FINGERMOTION, 8, 0.2f, 0.1f, 0.1f)});
    EXPECT_TRUE(state.buttonDown[0]);
    EXPECT_FLOAT_EQ(state.dragPixels, 64);  // 0.05 of the canvas width, once
    // 0.55 of the canvas width of 1280.
    EXPECT_FLOAT_EQ(state.pointer.x, 704);
    frame({finger(SDL_FINGERUP, 8, 0.2f, 0.1f)});
    EXPECT_TRUE(state.buttonHeld[0]) << "a second finger's lift is not the pointer's";
    frame({finger(SDL_FINGERUP, 7, 0.55f, 0.5f)});
    EXPECT_TRUE(state.buttonUp[0]);
}

// A finger presses a small button from a margin that makes it 44 CSS pixels each way (the
// window's pixels here), as if at its middle; a finger that lands on a button never steers.
TEST_F(SdlInput, AFingerReachesASmallButtonFromItsMarginAndATapOnOneNeverSteers) {
    // A 40x40 button at canvas (600, 340); the window is half the canvas, so 44 window pixels
    // are 88 canvas pixels: the margin reaches 576..664 across.
    source.setTouchPlaces([] {
        return std::vector<SdlInputSource::TouchPlace>{{{600, 340, 40, 40}}};
    });
    struct Case {
        const char* what;
        float x, y;  // where the finger lands, canvas pixels
        Vec3 pressedAt;
        float drag;  // of a move by 0.05 of the width
    };
    const Case cases[] = {
        {"on the button", 630, 350, {630, 350, 0}, 0},
        {"in its margin", 655, 330, {620, 360, 0}, 0},
        {"beyond the margin", 680, 360, {680, 360, 0}, 64},
    };
    for (const Case& c : cases) {
        frame({finger(SDL_FINGERDOWN, 4, c.x / 1280, c.y / 720)});
        EXPECT_TRUE(state.buttonDown[0]) << c.what;
        EXPECT_EQ(state.pointer, c.pressedAt) << c.what;
        frame({finger(SDL_FINGERMOTION, 4, c.x / 1280 + 0.05f, c.y / 720, 0.05f)});
        EXPECT_FLOAT_EQ(state.dragPixels, c.drag) << c.what;
        frame({finger(SDL_FINGERUP, 4, c.x / 1280 + 0.05f, c.y / 720)});
        EXPECT_TRUE(state.buttonUp[0]) << c.what;
        if (c.pressedAt.x == 620) {
            EXPECT_EQ(state.pointer, c.pressedAt) << "released where it pressed";
        }
    }
    EXPECT_EQ(SdlInputSource::touchRect({600, 340, 40, 40}, 640, 360), (Rect{576, 316, 88, 88}));
    EXPECT_EQ(SdlInputSource::touchRect({0, 0, 200, 100}, 640, 360), (Rect{0, 0, 200, 100}));
}

// One finger holds FIRE while another steers: a finger that lands on a touch key holds the key
// and neither points nor drags, whichever finger came first; the key is up when the last finger
// on it lifts.
TEST_F(SdlInput, AFingerOnFireHoldsItsKeyWhileAnotherSteers) {
    // FIRE at the bottom left of the canvas: window (0..100, 324..360) at half size.
    source.setTouchPlaces([] {
        return std::vector<SdlInputSource::TouchPlace>{{{0, 648, 200, 72}, KeyCode::P}};
    });
    const auto fire = static_cast<std::size_t>(KeyCode::P);
    frame({finger(SDL_FINGERDOWN, 1, 0.05f, 0.95f)});
    EXPECT_TRUE(state.wentDown[fire]);
    EXPECT_FALSE(state.buttonDown[0]) << "the finger on FIRE is no pointer press";
    // Its wobble steers nothing; a second finger elsewhere is the pointer and steers.
    frame({finger(SDL_FINGERMOTION, 1, 0.07f, 0.95f, 0.02f), finger(SDL_FINGERDOWN, 2, 0.5f, 0.5f),
           finger(SDL_FINGERMOTION, 2, 0.6f, 0.5f, 0.1f)});
    EXPECT_TRUE(state.buttonDown[0]);
    EXPECT_FLOAT_EQ(state.dragPixels, 128);  // the steering finger's 0.1 of the width alone
    EXPECT_TRUE(state.held[fire]);
    // A third finger on FIRE, then the first lifts: still held until the last one goes.
    frame({finger(SDL_FINGERDOWN, 3, 0.02f, 0.98f), finger(SDL_FINGERUP, 1, 0.07f, 0.95f)});
    EXPECT_TRUE(state.held[fire]);
    EXPECT_FALSE(state.wentUp[fire]);
    frame({finger(SDL_FINGERUP, 3, 0.02f, 0.98f)});
    EXPECT_TRUE(state.wentUp[fire]);
    EXPECT_TRUE(state.buttonHeld[0]) << "the steering finger is still down";
    frame({finger(SDL_FINGERUP, 2, 0.6f, 0.5f)});
    EXPECT_TRUE(state.buttonUp[0]);
}

}  // namespace
}  // namespace contrail

namespace contrail {
namespace {

// The device last used is the one whose controls the hints name: a gamepad's button or stick
// makes it the gamepad, a key, click or mouse movement the keyboard and mouse again. A stick
// resting near its middle does not count.
TEST(GamepadInput, TheLastDeviceUsedIsTheOneInHand) {
    SdlInputSource source;
    InputState state;
    auto send = [&](SDL_Event e) {
        source.handleEvent(e);
        state.clearEdges();
        source.poll(state);
        return source.lastDevice();
    };
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    axis.caxis.value = 1200;
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_LEFT;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    EXPECT_EQ(source.lastDevice(), InputDevice::KeyboardMouse);
    EXPECT_EQ(send(axis), InputDevice::KeyboardMouse) << "a stick at rest";
    axis.caxis.value = -30000;
    EXPECT_EQ(send(axis), InputDevice::Gamepad);
    EXPECT_EQ(send(key), InputDevice::KeyboardMouse);
    EXPECT_EQ(send(button), InputDevice::Gamepad);
    EXPECT_EQ(send(motion), InputDevice::KeyboardMouse);
    // A finger is a touch screen; the mouse events a touch also makes do not take it back.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.5f;
    EXPECT_EQ(send(finger), InputDevice::Touch);
    SDL_Event fromTouch{};
    fromTouch.type = SDL_MOUSEBUTTONDOWN;
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    fromTouch.button.button = SDL_BUTTON_LEFT;
    EXPECT_EQ(send(fromTouch), InputDevice::Touch);
    motion.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_EQ(send(motion), InputDevice::Touch);
    EXPECT_EQ(send(key), InputDevice::KeyboardMouse);
}

// A gamepad through the window's source: the stick steers as a drag, buttons are keys.
TEST(GamepadInput, StickSteersAndButtonsFireBoostAndPause) {
    SdlInputSource source;
    InputState state;
    auto send = [&](SDL_Event e) {
        source.handleEvent(e);
        state.clearEdges();
        source.poll(state);
    };
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    axis.caxis.value = 32767;
    send(axis);
    EXPECT_FLOAT_EQ(state.dragPixels, SdlInputSource::kStickPixelsPerFrame);
    // The drag is a sum for one frame, so without clearing it the second poll would add to the
    // first and give twice the value.
    state.clearEdges();
    source.poll(state);  // held over: steers again the next frame
    EXPECT_FLOAT_EQ(state.dragPixels, SdlInputSource::kStickPixelsPerFrame);
    axis.caxis.value = 2000;  // inside the dead zone
    send(axis);
    EXPECT_FLOAT_EQ(state.dragPixels, 0);

    struct Case {
        SDL_GameControllerButton button;
        KeyCode key;
    };
    // A is listed twice because one press sets both P and Return. Each round ends with a release,
    // so the next one starts with the button up and can see a fresh edge.
    for (Case c :
         {Case{SDL_CONTROLLER_BUTTON_A, KeyCode::P}, Case{SDL_CONTROLLER_BUTTON_X, KeyCode::B},
          Case{SDL_CONTROLLER_BUTTON_START, KeyCode::Escape},
          Case{SDL_CONTROLLER_BUTTON_Y, KeyCode::Space},
          // and the menus' keys
          Case{SDL_CONTROLLER_BUTTON_A, KeyCode::Return},
          Case{SDL_CONTROLLER_BUTTON_B, KeyCode::Backspace},
          Case{SDL_CONTROLLER_BUTTON_DPAD_UP, KeyCode::Up},
          Case{SDL_CONTROLLER_BUTTON_DPAD_LEFT, KeyCode::Left}}) {
        SDL_Event b{};
        b.type = SDL_CONTROLLERBUTTONDOWN;
        b.cbutton.button = static_cast<Uint8>(c.button);
        send(b);
        EXPECT_TRUE(state.wentDown[static_cast<int>(c.key)]);
        b.type = SDL_CONTROLLERBUTTONUP;
        send(b);
        EXPECT_TRUE(state.wentUp[static_cast<int>(c.key)]);
    }

    // The stick pushed down steps the focus once, however long it is held there.
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL counts the vertical axis downwards, so a positive value is the stick pushed down.
    axis.caxis.value = 30000;
    state.clearEdges();
    send(axis);
    EXPECT_TRUE(state.wentDown[static_cast<int>(KeyCode::Down)]);
    state.clearEdges();
    // The stick moves a little while still far down, which sends a new event but must not press
    // Down again.
    axis.caxis.value = 31000;
    send(axis);
    EXPECT_FALSE(state.wentDown[static_cast<int>(KeyCode::Down)]);
    // Back in the middle the key is released, which lets the next push step the focus again.
    axis.caxis.value = 0;
    send(axis);
    EXPECT_TRUE(state.wentUp[static_cast<int>(KeyCode::Down)]);
}

}  // namespace
}  // namespace contrail
