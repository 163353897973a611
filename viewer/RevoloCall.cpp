/*
 * Opens the Revolo library in `folder`, finds its entry and calls it once; a missing library or
 * entry gives called false and flags 0.
 */
#include "viewer/RevoloCall.h"

#include "platform/OutsideLibrary.h"

namespace pelora {

using RevoloEntry = int (*)(const void* record, int* angle, uint32_t* colour, QWidget* parent);

RevoloAnswer CallRevolo(const QString& folder, const ImageRecord& image, QWidget* parent) {
    RevoloAnswer answer;
    OutsideLibrary library("Revolo", folder);
    auto entry = library.entry<RevoloEntry>("Revolo");
    if (entry == nullptr) return answer;
    answer.called = true;
    // Only the low byte is kept as flags; any higher bits of the return value are dropped.
    answer.flags = entry(&image, &answer.angle, &answer.colour, parent) & 0xFF;
    return answer;
}

}  // namespace pelora
