#include "image/codecs/Metafile.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "image/ByteReader.h"
#include "image/CodecTable.h"
#include "image/FileIO.h"
#include "image/FormatCode.h"
#include "image/ResultCode.h"
#include "image/codecs/MetafilePlayers.h"

namespace pelora {
namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;
constexpr int32_t kDefaultWidth = 1920, kDefaultHeight = 1080, kDpi = 96;

// Text needs Qt's font database, which needs a QGuiApplication. Without one
// (the command-line tool, the tests) an offscreen one is made once, when the
// first metafile is played, and kept: a program that never plays one never
// starts Qt.
void EnsureGuiApplication() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance() != nullptr) return;
        // Offscreen whatever QT_QPA_PLATFORM says: there may be no display.
        static int argc = 3;
        static char name[] = "pelora", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        new QGuiApplication(argc, argv);
    });
}

// Reads `length` bytes from the start of the file.
int ReadData(File& file, int64_t length, std::vector<uint8_t>& data) {
    data.resize(size_t(length));
    if (!file.seek(0) || !file.read(data.data(), data.size())) return kFileError;
    return kOk;
}

// Reads the metafile (its first dataBytes bytes; the records begin at
// recordsOffset) and paints it into the record laid out before.
int ReadAndRender(File& file, ImageRecord& image, int64_t dataBytes, size_t recordsOffset,
                  bool enhanced) {
    const int32_t width = image.header.biWidth, height = image.header.biHeight;
    if (width <= 0 || height <= 0) return kOtherFailure;
    // A load holds the metafile's bytes, the 32-bit canvas it is painted on
    // and the 24-bit record the canvas is copied into, all at once: together
    // they must fit the pixel memory limit before any is allocated. What they
    // leave bounds the bitmaps inside the records.
    const uint64_t limit = PixelMemoryLimit();
    const uint64_t recordBytes = PixelBufferSize(width, height, 24);
    const uint64_t canvasBytes = PixelBufferSize(width, height, 32);
    const uint64_t footprint = recordBytes + canvasBytes + uint64_t(dataBytes);
    if (recordBytes == 0 || canvasBytes == 0 || footprint > limit) return kNoMemory;

    std::vector<uint8_t> data;
    if (int rc = ReadData(file, dataBytes, data); rc != kOk) return rc;
    EnsureGuiApplication();
    QImage canvas(width, height, QImage::Format_RGB32);
    if (canvas.isNull()) return kNoMemory;
    canvas.fill(Qt::white);
    const uint64_t bitmapAllowance = limit - footprint;
    if (enhanced) {
        metafile::PlayEmf(data.data(), data.size(), canvas, bitmapAllowance);
    } else {
        metafile::PlayWmf(data.data() + recordsOffset, data.size() - recordsOffset, canvas,
                          bitmapAllowance);
    }
    image.bits = AllocatePixels(width, height, 24);
    if (image.bits == nullptr) return kNoMemory;
    const int32_t stride = RowStride(width, 24);
    for (int32_t y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(canvas.constScanLine(y));
        uint8_t* out = image.bits + size_t(height - 1 - y) * size_t(stride);
        for (int32_t x = 0; x < width; ++x) {
            out[3 * x] = uint8_t(in[x]);
            out[3 * x + 1] = uint8_t(in[x] >> 8);
            out[3 * x + 2] = uint8_t(in[x] >> 16);
        }
    }
    image.header.biClrUsed = 0;
    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.state = Complete;
    return kOk;
}

void SetLayout(ImageRecord& image, int32_t width, int32_t height, uint16_t formatCode) {
    image.header.biSize = 40;
    image.header.biWidth = image.sourceWidth = width;
    image.header.biHeight = image.sourceHeight = height;
    image.header.biPlanes = 1;
    image.header.biBitCount = 24;
    image.header.biClrUsed = 0;
    SetMasksByDepth(image, 24, false);
    image.alphaMask = 0;
    image.kind = Metafile;
    image.compression = kCompressionMetafile;
    image.bottomUp = 1;
    image.formatCode = formatCode;
    image.state = InfoRead;
}

}  // namespace

MetafileScreen ReferenceScreen() {
    int32_t width = kDefaultWidth, height = kDefaultHeight;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            width = screen->size().width();
            height = screen->size().height();
        }
    }
    auto millimetres = [](int32_t pixels) { return int32_t(std::lround(pixels * 25.4 / kDpi)); };
    return {width, height, millimetres(width), millimetres(height), kDpi, kDpi};
}

int LoadWmf(const char* path, ImageRecord& image, int) {
    File file;
    if (!file.open(path, File::Mode::Read) || !file.seek(0)) return kFileError;
    const int64_t fileSize = file.length();
    if (fileSize < 0) return kFileError;
    if (fileSize < 24) return kDamaged;
    uint8_t placeable[22];
    if (!file.read(placeable, 4)) return kFileError;
    const MetafileScreen screen = ReferenceScreen();
    int32_t width = screen.horzRes, height = screen.vertRes;
    int64_t headerOffset = 0;
    if (LoadLE32(placeable) == kPlaceableKey) {
        if (fileSize < 46) return kDamaged;
        if (!file.read(placeable + 4, 18)) return kFileError;
        uint16_t sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= LoadLE16(placeable + 2 * i);
        if (sum != LoadLE16(placeable + 20)) return kDamaged;
        const float left = int16_t(LoadLE16(placeable + 6)), top = int16_t(LoadLE16(placeable + 8));
        const float right = int16_t(LoadLE16(placeable + 10));
        const float bottom = int16_t(LoadLE16(placeable + 12));
        const float unitsPerInch = LoadLE16(placeable + 14);
        if (unitsPerInch == 0) return kDamaged;
        width = int32_t((right - left) / unitsPerInch * float(screen.logPixelsX) + 0.5f);
        height = int32_t((bottom - top) / unitsPerInch * float(screen.logPixelsY) + 0.5f);
        headerOffset = 22;
    }
    uint8_t header[18];
    if (!file.seek(headerOffset) || !file.read(header, sizeof header)) return kFileError;
    int64_t length = 2 * int64_t{LoadLE32(header + 6)};
    // Some writers count the placeable header in the size: such a file ends
    // exactly where the size says, counted from its first byte.
    if (headerOffset != 0 && fileSize < headerOffset + length && fileSize >= length) {
        length = fileSize - headerOffset;
    }
    if (fileSize < headerOffset + length || length < 18) return kDamaged;
    // A picture without area cannot be painted.
    if (width <= 0 || height <= 0) return kOtherFailure;  // no bitmap of that size
    if (image.state == Empty) SetLayout(image, width, height, kFormatWmf);

    return ReadAndRender(file, image, headerOffset + length, size_t(headerOffset) + sizeof header,
                         false);
}

int LoadEmf(const char* path, ImageRecord& image, int) {
    File file;
    if (!file.open(path, File::Mode::Read) || !file.seek(0)) return kFileError;
    const int64_t fileSize = file.length();
    if (fileSize < 0) return kFileError;
    if (fileSize < 100) return kDamaged;
    uint8_t header[100];
    if (!file.read(header, sizeof header)) return kFileError;
    const uint32_t length = LoadLE32(header + 48);
    if (LoadLE32(header) != 1 || LoadLE32(header + 40) != kEmfSignature || length > fileSize) {
        return kDamaged;
    }
    if (LoadLE32(header + 44) != 0x10000) return kWrongFormat;
    const MetafileScreen screen = ReferenceScreen();
    const int64_t frameWidth =
        int64_t(int32_t(LoadLE32(header + 32))) - int32_t(LoadLE32(header + 24));
    const int64_t frameHeight =
        int64_t(int32_t(LoadLE32(header + 36))) - int32_t(LoadLE32(header + 28));
    const int64_t xUnits = int64_t{screen.horzSize} * 100, yUnits = int64_t{screen.vertSize} * 100;
    const int64_t width = (xUnits / 2 + screen.horzRes * frameWidth) / xUnits;
    const int64_t height = (yUnits / 2 + screen.vertRes * frameHeight) / yUnits;
    if (width > INT32_MAX || height > INT32_MAX) return kNoMemory;
    if (width <= 0 || height <= 0) return kOtherFailure;  // no bitmap of that size
    if (image.state == Empty) SetLayout(image, int32_t(width), int32_t(height), kFormatEmf);

    return ReadAndRender(file, image, length, 0, true);
}

void RegisterMetafileCodecs() {
    RegisterCodec(kFormatWmf, Codec{LoadWmf, nullptr});
    RegisterCodec(kFormatEmf, Codec{LoadEmf, nullptr});
}

void PrepareMetafilePlayback() {
    EnsureGuiApplication();
}

}  // namespace pelora
