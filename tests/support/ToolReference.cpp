/*
 * Runs outside programs without a shell and turns what they decode into RgbaImage values used as
 * test references. RunTool spawns a program with its stdout on a pipe, collects all output, then
 * waits for the exit status. DecodeWithImageMagick asks convert for a PAM on stdout and unpacks
 * its header and tuples. ParsePnm does the same for tifftopnm's binary PNM. DecodeTiffReference
 * reads tags through libtiff with TiffPageTag and uses them to choose between ImageMagick,
 * tiff2rgba followed by ImageMagick, and tifftopnm.
 */
#include "tests/support/ToolReference.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <sstream>

// The environment handed unchanged to each spawned program.
extern char** environ;

namespace pelora::test {

int RunTool(const std::vector<std::string>& argv, std::string* output) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and its copy of the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so read returns 0 once the child exits instead of waiting
    // forever.
    close(pipeEnds[1]);
    std::string collected;
    char buffer[65536];
    // All output is drained before waitpid, so a child writing more than the pipe holds cannot
    // block while the parent waits.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        collected.append(buffer, size_t(n));
    close(pipeEnds[0]);
    // A failed spawn is reported only after the pipe is closed, so neither end is left open.
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (output != nullptr) *output = std::move(collected);
    // A child ended by a signal gives -1, just like one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool DecodeWithImageMagick(const std::string& path, int page, RgbaImage& image) {
    std::string pam;
    // The bracket suffix selects frame `page` of the file, counting from 0.
    const std::string source = path + "[" + std::to_string(page) + "]";
    if (RunTool({"convert", source, "-depth", "8", "-alpha", "on", "pam:-"}, &pam) != 0)
        return false;
    // The header ends at "ENDHDR\n", which is 7 characters, so samples start at end + 7.
    const size_t end = pam.find("ENDHDR\n");
    if (pam.compare(0, 3, "P7\n") != 0 || end == std::string::npos) return false;
    std::istringstream header(pam.substr(3, end - 3));
    int width = 0, height = 0, depth = 0, maxval = 0;
    // Header lines are read as key and value; the TUPLTYPE word is skipped, and the rest of any
    // other line is dropped.
    for (std::string key; header >> key;) {
        if (key == "WIDTH")
            header >> width;
        else if (key == "HEIGHT")
            header >> height;
        else if (key == "DEPTH")
            header >> depth;
        else if (key == "MAXVAL")
            header >> maxval;
        else if (key == "TUPLTYPE")
            header >> key;
        else
            std::getline(header, key);
    }
    const size_t pixels = size_t(width) * size_t(height);
    const size_t start = end + 7;
    // Only 8-bit samples with 1 to 4 channels are accepted, and the data must hold width × height
    // tuples of that depth.
    if (width <= 0 || height <= 0 || depth < 1 || depth > 4 || maxval != 255 ||
        pam.size() < start + pixels * size_t(depth)) {
        return false;
    }
    image.width = width;
    image.height = height;
    image.pixels.resize(pixels);
    const auto* p = reinterpret_cast<const uint8_t*>(pam.data() + start);
    for (size_t i = 0; i < pixels; ++i, p += depth) {
        // GRAYSCALE, GRAYSCALE_ALPHA, RGB or RGB_ALPHA tuples.
        const bool colour = depth >= 3;
        // Grey tuples repeat their one sample. A GRAYSCALE_ALPHA pair (0x80, 0x40) becomes
        // 0x40808080.
        const uint32_t r = p[0], g = colour ? p[1] : p[0], b = colour ? p[2] : p[0];
        const uint32_t a = depth == 2 ? p[1] : depth == 4 ? p[3] : 255;
        image.pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
    return true;
}

bool ParsePnm(const std::string& bytes, RgbaImage& image) {
    // Only the binary forms P4, P5 and P6 are read.
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '4' || bytes[1] > '6') return false;
    const char kind = bytes[1];
    size_t at = 2;
    // The default maxval of 1 stands for P4, which has no maxval field and reads only width and
    // height.
    int fields[3] = {0, 0, 1};
    const int wanted = kind == '4' ? 2 : 3;
    for (int field = 0; field < wanted; ++field) {
        // Whitespace and '#' comments up to the end of the line are skipped before each number.
        while (at < bytes.size() && (std::isspace(uint8_t(bytes[at])) || bytes[at] == '#')) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            } else {
                ++at;
            }
        }
        int value = 0;
        while (at < bytes.size() && std::isdigit(uint8_t(bytes[at])))
            value = value * 10 + (bytes[at++] - '0');
        fields[field] = value;
    }
    ++at;  // the single white-space character before the samples
    const int width = fields[0], height = fields[1], maxval = fields[2];
    if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 255) return false;
    // A P4 row is packed 8 pixels to a byte, so width 10 takes 2 bytes; P5 takes 1 byte per pixel
    // and P6 takes 3.
    const size_t rowBytes =
        kind == '4' ? (size_t(width) + 7) / 8 : size_t(width) * (kind == '5' ? 1 : 3);
    if (bytes.size() < at + rowBytes * height) return false;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * height, 0);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    // Rounds to 0..255. With maxval 15 and sample 7: (1785 + 7) / 15 = 119.
    auto scale = [maxval](int v) { return uint32_t((v * 255 + maxval / 2) / maxval); };
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + rowBytes * y;
        for (int x = 0; x < width; ++x) {
            uint32_t r, g, b;
            if (kind == '4') {
                // In PBM a 1 bit is black and a 0 bit is white.
                r = g = b = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
            } else if (kind == '5') {
                r = g = b = scale(row[x]);
            } else {
                r = scale(row[3 * x]), g = scale(row[3 * x + 1]), b = scale(row[3 * x + 2]);
            }
            image.pixels[size_t(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return true;
}

bool DecodeWithTifftopnm(const std::string& path, RgbaImage& image) {
    std::string pnm;
    return RunTool({"tifftopnm", path}, &pnm) == 0 && ParsePnm(pnm, image);
}

// One 16-bit tag of a page as libtiff reads it (its default when absent).
uint16_t TiffPageTag(const std::string& path, int page, uint32_t tag) {
    // Returns 0 when the file cannot be opened or the page does not exist.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    uint16_t value = 0;
    if (TIFF* tif = TIFFOpen(path.c_str(), "r")) {
        // Pages are directories counted from 0; the defaulted read fills in libtiff's default when
        // the tag is missing.
        if (TIFFSetDirectory(tif, tdir_t(page)) == 1) TIFFGetFieldDefaulted(tif, tag, &value);
        TIFFClose(tif);
    }
    return value;
}

// ImageMagick shows uncompressed YCbCr samples without converting them, so
// those pages are set beside libtiff's own RGBA conversion (tiff2rgba).
bool DecodeTiffReference(const std::string& path, int page, RgbaImage& reference,
                         const std::string& scratchFile) {
    if (TiffPageTag(path, page, TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_YCBCR &&
        TiffPageTag(path, page, TIFFTAG_COMPRESSION) != COMPRESSION_JPEG) {
        // tiff2rgba writes an uncompressed RGBA copy into scratchFile, and the same page index is
        // then decoded from that copy.
        return RunTool({"tiff2rgba", "-c", "none", path, scratchFile}) == 0 &&
               DecodeWithImageMagick(scratchFile, page, reference);
    }
    // ImageMagick 6.9 turns 2- and 4-bit min-is-white pages into their
    // negative; netpbm reads them right.
    if (page == 0 && TiffPageTag(path, page, TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_MINISWHITE) {
        return DecodeWithTifftopnm(path, reference);
    }
    // ImageMagick's resource policy refuses very tall pictures.
    return DecodeWithImageMagick(path, page, reference) ||
           (page == 0 && DecodeWithTifftopnm(path, reference));
}

}  // namespace pelora::test
