// ParticleEffect: a burst timed on the scene's game clock, so it freezes while the game is paused.
#include "platform/services/particle_effect.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace contrail {

namespace {
// Effects keep no timer of their own: age is this clock minus the tick stored by restart().
double nowTicks(const Component& c) {
    return c.scene().engine().clock().ticks;
}
}  // namespace

namespace {
// Calls restart(), not play(), because play() would walk each child's subtree again and restart
// deeper effects repeatedly. A disabled effect is skipped, but the walk still goes below it.
void playBeneath(SceneObject& o) {
    for (SceneObject* child : o.children()) {
        child->forEachComponent<ParticleEffect>([](ParticleEffect& fx) {
            if (fx.isActiveAndEnabled()) fx.restart();
        });
        playBeneath(*child);
    }
}
}  // namespace

void ParticleEffect::play() {
    if (!isActiveAndEnabled()) return;
    restart();
    playBeneath(object());
}

void ParticleEffect::restart() {
    if (!isActiveAndEnabled()) return;
    playing_ = true;
    startTicks_ = nowTicks(*this);
    ++playCount_;
}

void ParticleEffect::stop() {
    playing_ = false;
}

// A one-shot that has run out still has playing_ set; the clock decides. A loop needs a positive
// duration, which also keeps elapsed() from dividing by zero in fmod.
bool ParticleEffect::isPlaying() const {
    if (!playing_) return false;
    if (loop) return duration > 0;
    double ticks = nowTicks(*this) - startTicks_;
    return ticks < secondsToTicks(duration);
}

float ParticleEffect::elapsed() const {
    if (!isPlaying()) return 0;
    double seconds = (nowTicks(*this) - startTicks_) / kFramesPerSecond;
    // With a duration of 2, 5 seconds after the start reads as 1.
    if (loop) seconds = std::fmod(seconds, static_cast<double>(duration));
    return static_cast<float>(seconds);
}

float ParticleEffect::progress() const {
    return duration > 0 ? mathf::clamp01(elapsed() / duration) : 0.0f;
}

Color ParticleEffect::colorNow() const {
    const float t = progress();
    Color c =
        shifts ? Color{color.r + (endColor.r - color.r) * t, color.g + (endColor.g - color.g) * t,
                       color.b + (endColor.b - color.b) * t, color.a}
               : color;
    // At t = 1 a fifth of the alpha is left.
    c.a *= 1.0f - 0.8f * t;  // bursts fade as they spread
    return c;
}

void ParticleEffect::particles(std::vector<Vec3>& out) const {
    out.clear();
    if (!isPlaying() || burstCount <= 0) return;
    Vec3 origin = transform().position();
    float t = elapsed();
    float travelled = speed * t;
    Vec3 fall{0, -0.5f * gravity * t * t, 0};
    // Evenly spread directions (a Fibonacci sphere): the same burst every time.
    constexpr float kGoldenAngle = 2.39996323f;
    float n = static_cast<float>(burstCount);
    out.reserve(static_cast<std::size_t>(burstCount));
    for (int i = 0; i < burstCount; ++i) {
        float fi = static_cast<float>(i);
        // Equal steps in y give bands of equal area; four particles get 0.75, 0.25, -0.25 and
        // -0.75.
        float y = 1 - 2 * (fi + 0.5f) / n;
        float r = std::sqrt(std::max(0.0f, 1 - y * y));
        float phi = fi * kGoldenAngle;
        // Only the object's position enters, so its rotation does not turn the burst.
        out.push_back(origin + fall + Vec3(std::cos(phi) * r, y, std::sin(phi) * r) * travelled);
    }
}

std::vector<Vec3> ParticleEffect::particles() const {
    std::vector<Vec3> out;
    particles(out);
    return out;
}

void ParticleEffect::onEnable() {
    if (playOnWake) play();
}

// Without this, an effect enabled again before its duration ended would resume partway through.
void ParticleEffect::onDisable() {
    stop();
}

}  // namespace contrail
