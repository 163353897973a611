#include "image/AnimationPlayer.h"

#include <thread>

namespace pelora {

void StopAnimationPlayer(AnimationPlayer* player) {
    if (player == nullptr) return;
    // A player whose thread never started (or already ended) is not waited for.
    int32_t expected = AnimationPlayer::kPlaying;
    if (player->run.compare_exchange_strong(expected, AnimationPlayer::kStopRequested)) {
        while (player->run.load() == AnimationPlayer::kStopRequested)
            std::this_thread::yield();
    }
    if (player->releaseSurface != nullptr) player->releaseSurface(player);
    delete player;
}

}  // namespace pelora
