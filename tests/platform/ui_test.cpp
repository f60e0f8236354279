// UI widgets: slider and fill clamping, button clicks, which button a press lands on, and the
// drawing order of layers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_layer.h"
#include "support/test_world.h"

namespace contrail {
namespace {

using test::TestWorld;

// Comparisons with NaN are false, so a clamp built only from comparisons can let it through. The
// slider and image tests both feed it in for that reason.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One run of setter calls on a fresh slider, which starts at value 0 in the range 0 to 1, and the
// state expected after the last call.
struct SliderCase {
    const char* name;
    std::vector<std::pair<char, float>> ops;  // 'v' value, 'n' min, 'x' max, in order
    float value, min, max;
};

TEST(Slider, ClampsTheValueWhicheverEndMoves) {
    // The order of the calls matters. "Bar extended by 20" goes from 0..1 to 0..20, takes the
    // value 20, shrinks to 20..20 and opens to 20..40 with the value still 20. A value of 60 set
    // while the maximum is 1 becomes 1 and stays 1 when the maximum grows to 100: the slider does
    // not remember what was asked for.
    const SliderCase cases[] = {
        {"inside", {{'v', 0.5f}}, 0.5f, 0, 1},
        {"above", {{'v', 2}}, 1, 0, 1},
        {"below", {{'v', -1}}, 0, 0, 1},
        {"max lowered under value", {{'v', 0.8f}, {'x', 0.5f}}, 0.5f, 0, 0.5f},
        {"min raised over value", {{'v', 0.2f}, {'n', 0.4f}}, 0.4f, 0.4f, 1},
        {"range widened keeps value", {{'x', 100}, {'v', 60}, {'x', 200}}, 60, 0, 200},
        {"value set before range grows stays clamped", {{'v', 60}, {'x', 100}}, 1, 0, 100},
        {"min above max pushes max", {{'n', 5}}, 5, 5, 5},
        {"max below min pushes min", {{'x', -2}}, -2, -2, -2},
        {"bar extended by 20", {{'x', 20}, {'v', 20}, {'n', 20}, {'x', 40}}, 20, 20, 40},
        {"not a number is ignored", {{'v', 0.3f}, {'v', kNaN}, {'n', kNaN}}, 0.3f, 0, 1},
        {"infinity clamps", {{'v', kInf}}, 1, 0, 1},
    };
    for (const auto& c : cases) {
        Slider s;
        for (auto [op, v] : c.ops) {
            if (op == 'v') s.setValue(v);
            if (op == 'n') s.setMinValue(v);
            if (op == 'x') s.setMaxValue(v);
        }
        EXPECT_FLOAT_EQ(s.value(), c.value) << c.name;
        EXPECT_FLOAT_EQ(s.minValue(), c.min) << c.name;
        EXPECT_FLOAT_EQ(s.maxValue(), c.max) << c.name;
    }
}

TEST(Slider, NormalizedValue) {
    Slider s;
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0);
    s.setMaxValue(40);
    s.setMinValue(20);
    // 25 lies 5 into a range that is 20 wide, hence 0.25.
    s.setValue(25);
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0.25f);
    // Minimum and maximum are now both 20, so a plain division would be 0/0; the expected answer
    // is 0.
    s.setMaxValue(20);  // empty range
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0);
}

TEST(Image, FillAmountStaysBetweenZeroAndOne) {
    Image img;
    EXPECT_FLOAT_EQ(img.fillAmount(), 1);
    // The same image goes through the cases in order, so the NaN case expects the 1 that the 7
    // before it left.
    const std::pair<float, float> cases[] = {{0.25f, 0.25f}, {-3, 0}, {7, 1}, {kNaN, 1}};
    for (auto [in, out] : cases) {
        img.setFillAmount(in);
        EXPECT_FLOAT_EQ(img.fillAmount(), out) << in;
    }
}

struct ButtonTest : ::testing::Test {
    TestWorld world;
    // Must stay below world: members are initialized in the order they are declared, and this
    // reference comes from the world.
    Button& button = world.add<Button>("button");
    std::vector<std::string> calls;
    void SetUp() override {
        button.addHandler([this] { calls.push_back("first"); });
        button.addHandler([this] { calls.push_back("second"); });
        world.step();
    }
};

TEST_F(ButtonTest, ClickRunsHandlersInOrder) {
    EXPECT_TRUE(button.click());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(ButtonTest, IgnoresClicksUnlessInteractableEnabledAndActive) {
    // The three conditions are switched off one at a time, each put back before the next, so every
    // refusal has a single cause.
    button.interactable = false;
    EXPECT_FALSE(button.click());
    button.interactable = true;
    button.setEnabled(false);
    EXPECT_FALSE(button.click());
    button.setEnabled(true);
    button.object().setActive(false);
    EXPECT_FALSE(button.click());
    EXPECT_TRUE(calls.empty());
    button.object().setActive(true);
    EXPECT_TRUE(button.click());
    // Two calls are the two handlers of the one click that counted; the refused clicks left
    // nothing to run later.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ButtonTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    // Drops the two handlers from SetUp(), so that only the ones added here can show up in calls.
    button.removeAllHandlers();
    button.addHandler([] { throw std::runtime_error("broken handler"); });
    button.addHandler([this] { calls.push_back("after"); });
    EXPECT_TRUE(button.click());
    EXPECT_EQ(calls, std::vector<std::string>{"after"});
    EXPECT_EQ(world.log().count(LogLevel::Error, "broken handler"), 1);
}

TEST_F(ButtonTest, ListenersAddedDuringAClickRunFromTheNextOne) {
    button.removeAllHandlers();
    button.addHandler([this] {
        calls.push_back("outer");
        // The list of handlers grows while click() is going through it, so the click has to
        // withstand that and leave the newcomer out.
        button.addHandler([this] { calls.push_back("added"); });
    });
    button.click();
    EXPECT_EQ(calls, std::vector<std::string>{"outer"});
    button.click();
    // The second click runs "outer" and the one "added" from the first click. The handler that
    // this click adds waits for a third.
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "outer", "added"}));
}

TEST(ButtonAt, FindsTheTopmostInteractableButtonUnderThePoint) {
    TestWorld world;
    auto& back = world.add<Button>("back");
    back.rect = {0, 0, 400, 400};
    auto& front = world.add<Button>("front");
    // Rectangles are x, y, width and height: front covers 100 to 200 both ways and lies wholly
    // over back.
    front.rect = {100, 100, 100, 100};
    world.step();
    EXPECT_EQ(Button::at(world.scene(), 150, 150), &front);
    EXPECT_EQ(Button::at(world.scene(), 50, 50), &back);
    EXPECT_EQ(Button::at(world.scene(), 500, 50), nullptr);
    // A button that cannot be pressed does not shield what is beneath it; the press falls through
    // to back.
    front.interactable = false;
    EXPECT_EQ(Button::at(world.scene(), 150, 150), &back);
    back.object().setActive(false);
    EXPECT_EQ(Button::at(world.scene(), 150, 150), nullptr);
}

TEST(ButtonAt, AnImageThatBlocksPressesHidesTheButtonsBeneathItButNotThoseOverIt) {
    TestWorld world;
    auto& beneath = world.add<Button>("beneath");
    beneath.rect = {0, 0, 400, 400};
    SceneObject& panel = world.create("panel");
    auto& back = panel.addComponent<Image>();
    back.rect = {100, 100, 200, 200};
    back.blocksPresses = true;
    auto& own = world.create("own", &panel).addComponent<Button>();
    own.rect = {150, 150, 50, 50};
    world.step();
    // The point is inside the image (100 to 300) but outside the panel's own button (150 to 200).
    // The press is swallowed there and does not reach the large button.
    EXPECT_EQ(Button::at(world.scene(), 120, 120), nullptr) << "an empty part of the panel";
    EXPECT_EQ(Button::at(world.scene(), 160, 160), &own);
    EXPECT_EQ(Button::at(world.scene(), 50, 50), &beneath) << "beside the panel";
    back.blocksPresses = false;
    EXPECT_EQ(Button::at(world.scene(), 120, 120), &beneath);
    back.blocksPresses = true;
    panel.setActive(false);
    EXPECT_EQ(Button::at(world.scene(), 120, 120), &beneath) << "a hidden panel blocks nothing";
}

TEST(UiLayer, ObjectsDrawByLayerThenAsMadeAndTheNearestEnabledLayerDecides) {
    TestWorld world;
    SceneObject& top = world.create("top");
    top.addComponent<UiLayer>().order = 5;
    world.create("topChild", &top);
    world.create("plain");
    world.create("under").addComponent<UiLayer>().order = -1;
    auto& off = world.create("off", &top).addComponent<UiLayer>();
    off.order = 9;
    off.setEnabled(false);  // its parent's layer, then
    world.create("plainToo");
    world.step();
    std::vector<std::string> order;
    // Layer -1 comes first, then the objects without a layer in the order they were made, then
    // layer 5 with the children that inherit it.
    forEachInDrawOrder(world.scene(), [&](SceneObject& o) { order.push_back(o.name()); });
    EXPECT_EQ(order,
              (std::vector<std::string>{"under", "plain", "plainToo", "top", "topChild", "off"}));

    // A press goes to the button drawn last: the layered one, made first.
    auto& over = world.create("over", &top).addComponent<Button>();
    over.rect = {0, 0, 100, 100};
    auto& later = world.add<Button>("later");
    later.rect = {0, 0, 100, 100};
    world.step();
    EXPECT_EQ(Button::at(world.scene(), 50, 50), &over);

    // The order is kept between looks; whatever changes it is seen at the next.
    auto pressed = [&] { return Button::at(world.scene(), 50, 50); };
    // From here to the lid the world is not stepped between a change and the next look, so a stale
    // order would show at once. At -5 the whole of top, "over" included, sinks beneath the
    // unlayered "later".
    top.getComponent<UiLayer>()->order = -5;  // a layer's order
    EXPECT_EQ(pressed(), &later);
    // Without its layer "over" falls back among the unlayered objects, where "later" wins because
    // it was made after it.
    top.getComponent<UiLayer>()->setEnabled(false);  // a layer switched off: layer 0, as made
    EXPECT_EQ(pressed(), &later);
    top.getComponent<UiLayer>()->setEnabled(true);
    top.getComponent<UiLayer>()->order = 5;
    EXPECT_EQ(pressed(), &over);
    auto& lid = world.create("lid").addComponent<Image>();  // a component on a new object
    lid.rect = {0, 0, 100, 100};
    lid.blocksPresses = true;
    world.create("lidLayer").addComponent<UiLayer>().order = 7;
    // Layer 7 beats the 5 of "over", so the lid covers it and, having no button of its own, leaves
    // nothing to press.
    lid.object().setParent(world.scene().find("lidLayer").get());  // under a higher layer
    world.step();
    EXPECT_EQ(pressed(), nullptr);
    auto& onTop = world.create("onTop", &lid.object()).addComponent<Button>();
    onTop.rect = {0, 0, 100, 100};
    world.step();
    EXPECT_EQ(pressed(), &onTop);
    // lidLayer itself stays, but it holds nothing that takes or blocks a press, so "over" is
    // reachable again.
    world.scene().destroy(lid.object());  // gone with its children
    world.step();
    EXPECT_EQ(pressed(), &over);
}

}  // namespace
}  // namespace contrail
