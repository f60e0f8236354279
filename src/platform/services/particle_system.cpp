// ParticleSystem: a burst timed on the scene's game clock, so it freezes while the game is paused.
#include "platform/services/particle_system.h"

#include <cmath>

#include "platform/engine/engine.h"

namespace contrail {

namespace {
double nowTicks(const Component& c) {
    return c.scene().engine().clock().ticks;
}
}  // namespace

// Playing again during a burst starts it over and raises playCount_ once more. Only the start tick
// is stored, so nothing needs updating each frame.
void ParticleSystem::play() {
    if (!isActiveAndEnabled()) return;
    playing_ = true;
    startTicks_ = nowTicks(*this);
    ++playCount_;
}

void ParticleSystem::stop() {
    playing_ = false;
}

// The flag stays set after a burst that does not loop has run out, so the time test here decides,
// not playing_ alone.
bool ParticleSystem::isPlaying() const {
    if (!playing_) return false;
    if (loop) return duration > 0;
    double ticks = nowTicks(*this) - startTicks_;
    return ticks < secondsToTicks(duration);
}

float ParticleSystem::elapsed() const {
    if (!isPlaying()) return 0;
    double seconds = (nowTicks(*this) - startTicks_) / kFramesPerSecond;
    // Wraps to the current round: 5 seconds into a loop of duration 2 gives 1.
    if (loop) seconds = std::fmod(seconds, static_cast<double>(duration));
    return static_cast<float>(seconds);
}

// Halfway through a duration of 2 this is 1 / 2 = 0.5. Once a burst that does not loop is over it
// drops back to 0, as elapsed() does.
float ParticleSystem::progress() const {
    return duration > 0 ? mathf::clamp01(elapsed() / duration) : 0.0f;
}

void ParticleSystem::particles(std::vector<Vec3>& out) const {
    out.clear();
    if (!isPlaying() || burstCount <= 0) return;
    Vec3 origin = transform().position();
    float travelled = speed * elapsed();
    // Evenly spread directions (a Fibonacci sphere): the same burst every time.
    constexpr float kGoldenAngle = 2.39996323f;
    float n = static_cast<float>(burstCount);
    out.reserve(static_cast<std::size_t>(burstCount));
    for (int i = 0; i < burstCount; ++i) {
        float fi = static_cast<float>(i);
        float y = 1 - 2 * (fi + 0.5f) / n;
        // The radius of the unit sphere's slice at height y: y = 0.6 gives r = 0.8, so each
        // direction has length 1.
        float r = std::sqrt(std::max(0.0f, 1 - y * y));
        float phi = fi * kGoldenAngle;
        out.push_back(origin + Vec3(std::cos(phi) * r, y, std::sin(phi) * r) * travelled);
    }
}

std::vector<Vec3> ParticleSystem::particles() const {
    std::vector<Vec3> out;
    particles(out);
    return out;
}

void ParticleSystem::onEnable() {
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    stop();
}

}  // namespace contrail
