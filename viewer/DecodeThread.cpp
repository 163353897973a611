/*
 * Wraps a JobQueue that runs the decode function and posts each result to the target as a
 * WM_VIEW_DECODED event, using DecodeKey to tell equal requests apart.
 */
#include "viewer/DecodeThread.h"

namespace pelora {

DecodeThread::DecodeThread(QObject* resultTarget, Decode decode)
    : queue_(
          resultTarget, EventType(WM_VIEW_DECODED),
          [decode = std::move(decode)](const DecodeRequest& request, const std::atomic<bool>&) {
              return decode(request);
          },
          DecodeKey, "decode") {}

bool DecodeThread::requestShow(const DecodeRequest& request) {
    return queue_.postNewest(request);
}

void DecodeThread::cancelShow(uint64_t serial) {
    queue_.cancelWaiting([serial](const DecodeRequest& waiting) {
        // Preloads are never dropped here, even when they carry the same serial.
        return !waiting.preload && waiting.serial == serial;
    });
}

void DecodeThread::requestPreloads(std::vector<DecodeRequest> requests) {
    queue_.replaceBackground(std::move(requests));
}

}  // namespace pelora
