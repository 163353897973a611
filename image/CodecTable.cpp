#include "image/CodecTable.h"

#include <array>

#include "image/FormatCode.h"
#include "image/codecs/Bmp.h"
#include "image/codecs/Psd.h"
#include "image/codecs/Sgi.h"
#include "image/codecs/SunRaster.h"

namespace pelora {
namespace {

struct CodecRow {
    uint16_t code;
    Codec codec;
};

// Codes that share another code's codec (21 is BMP without an extension,
// 29 to 31 are the PNM family) are resolved before the lookup.
constexpr std::array kCodecs{
    CodecRow{kFormatBmp, {LoadBmp, SaveBmp}},
    CodecRow{kFormatPsd, {LoadPsd, nullptr}},
    CodecRow{kFormatSunRaster, {LoadSunRaster, SaveSunRaster}},
    CodecRow{kFormatSgi, {LoadSgi, SaveSgi}},
};

constexpr int kLastCode = 32;
Codec g_overrides[kLastCode + 1] = {};

uint16_t CanonicalCode(int code) {
    switch (code) {
        case kFormatBmpNoExtension: return kFormatBmp;
        case kFormatPbm:
        case kFormatPgm:
        case kFormatPpm: return kFormatPnm;
        default: return uint16_t(code);
    }
}

}  // namespace

Codec CodecFor(int formatCode) {
    if (formatCode <= 0 || formatCode > 0xFFFF) return {};
    if (formatCode <= kLastCode) {
        const Codec& override = g_overrides[formatCode];
        if (override.load != nullptr || override.save != nullptr) return override;
    }
    const uint16_t code = CanonicalCode(formatCode);
    for (const CodecRow& row : kCodecs) {
        if (row.code == code) return row.codec;
    }
    return {};
}

void OverrideCodecForTesting(int formatCode, Codec codec) {
    if (formatCode > 0 && formatCode <= kLastCode) g_overrides[formatCode] = codec;
}

}  // namespace pelora
