// The record shared by an image file object and the thread that plays its
// animation. The owner asks the thread to stop by writing kStopRequested to
// run and waits until the thread answers kStopped.
#pragma once

#include <atomic>
#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

struct AnimationPlayer {
    enum Run : int32_t { kPlaying = 1, kStopRequested = 2, kStopped = 3 };

    int32_t ownerId = 0;
    ImageRecord* image = nullptr;
    int32_t mode = 0;
    int16_t width = 0;
    int16_t height = 0;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    std::atomic<int32_t> run{kPlaying};
    // Frees the frame surface the thread draws into; set by whoever starts
    // the thread, called once the thread has stopped.
    void (*releaseSurface)(AnimationPlayer*) = nullptr;
    void* surface = nullptr;
};

// Asks the thread to stop, waits for it, frees its surface and the player.
void StopAnimationPlayer(AnimationPlayer* player);

}  // namespace pelora
