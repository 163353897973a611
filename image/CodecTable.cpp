/*
 * Finds the load and save functions for a format code. An override set for that exact code comes
 * first, then the built-in table once alias codes are folded into their canonical code, then
 * codecs registered at run time. Overrides and registrations live in fixed arrays indexed by code,
 * so codes above 32 can only match the built-in table.
 */
#include "image/CodecTable.h"

#include <array>

#include "image/FormatCode.h"
#include "image/codecs/AnimatedCursor.h"
#include "image/codecs/Bmp.h"
#include "image/codecs/Gif.h"
#include "image/codecs/Icon.h"
#include "image/codecs/Jpeg.h"
#include "image/codecs/Pcx.h"
#include "image/codecs/PhotoCd.h"
#include "image/codecs/Pict.h"
#include "image/codecs/Pix.h"
#include "image/codecs/Png.h"
#include "image/codecs/Pnm.h"
#include "image/codecs/Psd.h"
#include "image/codecs/Rla.h"
#include "image/codecs/Sgi.h"
#include "image/codecs/SunRaster.h"
#include "image/codecs/Tga.h"
#include "image/codecs/Tiff.h"
#include "image/codecs/Xbm.h"

namespace pelora {
namespace {

struct CodecRow {
    uint16_t code;
    Codec codec;
};

// In format-code order. Codes that share another code's codec (21 is BMP without an extension,
// 29 to 31 are the PNM family) are resolved before the lookup.
constexpr std::array kCodecs{
    CodecRow{kFormatBmp, {LoadBmp, SaveBmp}},
    CodecRow{kFormatGif, {LoadGif, nullptr}},
    CodecRow{kFormatJpeg, {LoadJpeg, SaveJpeg}},
    CodecRow{kFormatPng, {LoadPng, SavePng}},
    CodecRow{kFormatIcon, {LoadIcon, nullptr}},
    CodecRow{kFormatTiff, {LoadTiff, SaveTiff}},
    CodecRow{kFormatTga, {LoadTga, SaveTga}},
    CodecRow{kFormatPcx, {LoadPcx, SavePcx}},
    CodecRow{kFormatCursor, {LoadCursor, nullptr}},
    CodecRow{kFormatPsd, {LoadPsd, nullptr}},
    CodecRow{kFormatSunRaster, {LoadSunRaster, SaveSunRaster}},
    CodecRow{kFormatSgi, {LoadSgi, SaveSgi}},
    CodecRow{kFormatPict, {LoadPict, nullptr}},
    CodecRow{kFormatPhotoCd, {LoadPhotoCd, nullptr}},
    CodecRow{kFormatRla, {LoadRla, SaveRla}},
    CodecRow{kFormatAnimatedCursor, {LoadAnimatedCursor, nullptr}},
    CodecRow{kFormatXbm, {LoadXbm, SaveXbm}},
    CodecRow{kFormatPix, {LoadPix, SavePix}},
    CodecRow{kFormatPnm, {LoadPnm, SavePnm}},
};

constexpr int kLastCode = 32;
// Slot 0 is never set, because registering and overriding both ignore codes below 1.
Codec g_overrides[kLastCode + 1] = {};
Codec g_registered[kLastCode + 1] = {};

uint16_t CanonicalCode(int code) {
    switch (code) {
        case kFormatBmpNoExtension:
            return kFormatBmp;
        case kFormatPbm:
        case kFormatPgm:
        case kFormatPpm:
            return kFormatPnm;
        default:
            return uint16_t(code);
    }
}

}  // namespace

Codec CodecFor(int formatCode) {
    // Out-of-range codes get an empty codec with both functions null before the uint16_t
    // conversion could wrap them.
    if (formatCode <= 0 || formatCode > 0xFFFF) return {};
    if (formatCode <= kLastCode) {
        const Codec& override = g_overrides[formatCode];
        // An override counts once either function is set, and it is looked up by the raw code, so
        // one set for 21 leaves the BMP code itself untouched.
        if (override.load != nullptr || override.save != nullptr) return override;
    }
    const uint16_t code = CanonicalCode(formatCode);
    for (const CodecRow& row : kCodecs) {
        // Built-in rows are searched before registered codecs, so registering a code the table
        // holds, or one of its aliases, never changes what is returned.
        if (row.code == code) return row.codec;
    }
    if (code <= kLastCode) return g_registered[code];
    return {};
}

void RegisterCodec(int formatCode, Codec codec) {
    // Codes outside 1 to 32 are ignored, and a second registration replaces the first.
    if (formatCode > 0 && formatCode <= kLastCode) g_registered[formatCode] = codec;
}

void OverrideCodecForTesting(int formatCode, Codec codec) {
    if (formatCode > 0 && formatCode <= kLastCode) g_overrides[formatCode] = codec;
}

}  // namespace pelora
