// The menus' keys.
#include "content/menu_keys.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/scene.h"
#include "platform/services/input.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_layer.h"

namespace contrail {

// Relies on drawing order: buttons gathered before a full-screen shade are thrown away when the
// shade is met, and those drawn after it, on the panel itself, are kept. With two such panels up,
// only the upper one's buttons remain.
std::vector<Button*> MenuKeys::reachable(const Scene& scene) {
    std::vector<Button*> out;
    forEachInDrawOrder(scene, [&](SceneObject& o) {
        if (!o.activeInHierarchy() || o.destroyRequested()) return;
        for (const auto& c : o.components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* b = dynamic_cast<Button*>(c.get())) {
                if (b->interactable && b->takesFocus) out.push_back(b);
            } else if (auto* i = dynamic_cast<Image*>(c.get())) {
                // A modal panel's shade: what lies beneath cannot be reached.
                if (i->blocksPresses && i->rect.width >= 1280 && i->rect.height >= 720) out.clear();
            }
        }
    });
    return out;
}

Button* MenuKeys::next(const std::vector<Button*>& among, Button* from, int dx, int dy) {
    if (!from) return among.empty() ? nullptr : among.front();
    auto centre = [](const Button* b) {
        return Vec3{b->rect.x + b->rect.width / 2, b->rect.y + b->rect.height / 2, 0};
    };
    Vec3 c = centre(from);
    // Sideways, a button in the same row comes first; up and down, the nearest row does.
    auto sameRow = [from](const Button* b) {
        return b->rect.y < from->rect.y + from->rect.height &&
               from->rect.y < b->rect.y + b->rect.height;
    };
    // Up and down, the row nearest ahead: the buttons level with the nearest one that way.
    const Button* nearest = nullptr;
    float nearestAlong = std::numeric_limits<float>::max();
    if (dy != 0)
        for (Button* b : among) {
            float along = (centre(b) - c).y * static_cast<float>(dy);
            if (b != from && along > 1 && along < nearestAlong) {
                nearestAlong = along;
                nearest = b;
            }
        }
    auto inNearestRow = [nearest](const Button* b) {
        return !nearest || (b->rect.y < nearest->rect.y + nearest->rect.height &&
                            nearest->rect.y < b->rect.y + b->rect.height);
    };
    Button* best = from;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* b : among) {
        if (b == from) continue;
        Vec3 d = centre(b) - c;
        float along = d.x * static_cast<float>(dx) + d.y * static_cast<float>(dy);
        float across = dx != 0 ? std::fabs(d.y) : std::fabs(d.x);
        if (along <= 1) continue;
        float score = along + 0.5f * across;
        if (dx != 0 && !sameRow(b)) score += 10000;
        if (dy != 0 && !inNearestRow(b)) score += 10000;
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    return best;
}

Button* MenuKeys::returnTo(const std::vector<Button*>& among) {
    while (!covered_.empty()) {
        Button* b = covered_.back().get();
        if (!b || !b->object().activeInHierarchy()) {
            covered_.pop_back();
            continue;
        }
        if (std::find(among.begin(), among.end(), b) == among.end()) return nullptr;
        covered_.pop_back();
        return b;
    }
    return nullptr;
}

// Only clears the old button's mark. The new one is marked at the end of `update`, which knows
// whether the focus is visible.
void MenuKeys::setFocus(Button* b) {
    if (focus_.get() == b) return;
    if (focus_) focus_->focused = false;
    focus_ = b;
}

void MenuKeys::update() {
    if (active && !active()) {
        if (focus_) focus_->focused = false;
        focus_ = {};
        shown_ = false;
        return;
    }
    Vec3 pointer = Input::pointerPosition();
    if (Input::pointerPressed(0) || pointer != lastPointer_) shown_ = false;
    lastPointer_ = pointer;
    // A button pressed (by the pointer, a tap or the keys) is where the keys go on from, unseen
    // until a key is used: the focus comes back to it when the panel it opened closes.
    if (lastPressed_) {
        setFocus(lastPressed_.get());
        lastPressed_ = {};
    }

    int dx = 0, dy = 0;
    bool tab = Input::keyPressed(KeyCode::Tab);
    if (Input::keyPressed(KeyCode::Left)) dx = -1;
    if (Input::keyPressed(KeyCode::Right)) dx = 1;
    if (Input::keyPressed(KeyCode::Up)) dy = -1;
    if (Input::keyPressed(KeyCode::Down)) dy = 1;
    bool move = dx != 0 || dy != 0 || tab;
    bool press = Input::keyPressed(KeyCode::Return);
    bool goBack = Input::keyPressed(KeyCode::Escape) || Input::keyPressed(KeyCode::Backspace);

    if (move || press || shown_) {
        std::vector<Button*> among = reachable(scene());
        Button* f = focus_.get();
        if (!f || std::find(among.begin(), among.end(), f) == among.end()) {
            Button* lost = f;
            f = returnTo(among);
            // A button still up but out of reach has a panel over it: the focus comes back to
            // it when that panel goes.
            if (!f && lost && lost->object().activeInHierarchy()) covered_.emplace_back(lost);
            for (const std::string& name : preferred)
                for (Button* b : among)
                    if (!f && b->object().name() == name) f = b;
            if (!f && !among.empty()) f = among.front();
        }
        // A first key only shows where the focus is.
        bool step = move && shown_ && f == focus_.get();
        if (f && step) {
            if (tab) {
                auto it = std::find(among.begin(), among.end(), f);
                bool backwards = Input::keyHeld(KeyCode::LeftShift);
                std::ptrdiff_t i = it - among.begin();
                auto n = static_cast<std::ptrdiff_t>(among.size());
                f = among[static_cast<std::size_t>((i + (backwards ? n - 1 : 1)) % n)];
            } else {
                f = next(among, f, dx, dy);
            }
        }
        setFocus(f);
        if (move || press) shown_ = f != nullptr;
        if (press && f) f->click();
    }
    if (focus_) focus_->focused = shown_;
    if (goBack && back) back();
}

}  // namespace contrail
