// What the program (autopilot, summaries, the window) may ask of a run without reaching into
// the game's classes.
#pragma once

namespace contrail {

struct RunSnapshot {
    bool present = false;      // a game-play scene is loaded
    bool started = false;      // the countdown has begun
    bool flying = false;       // the plane moves
    bool down = false;         // crashed, respawning or the run is over
    bool over = false;         // the run-over panel shows
    bool reviveOffer = false;  // the revive offer shows (it comes before the run-over panel)
    bool paused = false;
    float distance = 0;  // this run's, as stored
    float fuel = 0;      // seconds left
    float fuelMax = 0;
    int runCoins = 0;
    int totalCoins = 0;
    int lives = 0;
    bool boosterReady = false;
    float planeX = 0, planeY = 0, planeZ = 0;  // the plane flown, in the world
};

RunSnapshot snapshotRun();

// The app went to the background or lost focus: pause a run in progress.
void pauseForBackground();

}  // namespace contrail
