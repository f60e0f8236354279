// The best run kept, flown beside this one as a translucent plane along the path it flew, with
// its distance so far on the HUD. Its clock starts at START, as the kept run's did, and runs in
// game time; once the kept run's path ends, so does the ghost. The stored switch "GhostOn"
// (on unless 0) turns it off.
#pragma once

#include <vector>

#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/services/replay_file.h"
#include "platform/ui/text.h"

namespace contrail {

class BestRunGhost : public ComponentOf<BestRunGhost> {
  public:
    Ref<SceneObject> model;    // the translucent plane
    Ref<Text> distanceText;    // "GHOST  12.34 km"
    Ref<SceneObject> readout;  // holds it

    void start() override;
    void update() override;
    // Where the ghost is `seconds` after START (on the path, between its points).
    static ReplayPoint at(const std::vector<ReplayPoint>& path, float seconds, std::size_t& from);
    bool flying() const { return flying_; }
    float seconds() const { return seconds_; }  // since START

  private:
    void show(bool plane, bool words);

    std::vector<ReplayPoint> path_;
    std::size_t from_ = 0;
    float seconds_ = 0;
    bool on_ = false;
    bool flying_ = false;
    float shownDistance_ = -1;
};

// The ghost, its model and its HUD readout.
void buildBestRunGhost(Scene& s);

// The switch as SETTINGS shows it.
bool ghostOn();
void setGhostOn(bool on);

}  // namespace contrail
