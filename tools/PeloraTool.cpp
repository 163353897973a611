// pelora-tool: inspect and convert image files from the command line with the
// same codec layer the viewer uses. The exit status is the codec's result
// code (0 success); 1 means the command line itself was wrong.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "image/FormatCode.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tools/ImageOperations.h"
#include "tools/ThumbsCommand.h"
#ifdef PELORA_HAVE_METAFILE
#include <QString>
#include <QtGlobal>

#include "image/codecs/Metafile.h"
#endif

namespace {

using pelora::CImgFile;

// Status for a malformed command line, kept apart from the codec result codes that the other exits
// return; the help text lists those from 2 upward.
constexpr int kUsageError = 1;

// Printed whole on stdout for help; the options listed here mirror what Info, Convert and Thumbs
// accept, so a change to their parsing needs a matching change here.
const char kHelp[] =
    "Usage:\n"
    "  pelora-tool info FILE [--code N]\n"
    "      Loads FILE and prints what was read as 'key: value' lines: result,\n"
    "      formatCode, kind, compression, width, height, bitCount, loadedBitCount,\n"
    "      clrUsed, imageCount, sourceWidth, sourceHeight, orientation, bottomUp,\n"
    "      the colour masks (hex), state, sequenceLength, then one 'frame N:'\n"
    "      line per further picture. orientation is the file's tag (EXIF or\n"
    "      TIFF, 1 to 8; 0 for none): width and height are of the picture\n"
    "      turned upright by it. The format comes from FILE's extension unless\n"
    "      --code gives its format code.\n"
    "  pelora-tool convert IN OUT [--in-code N] [--code N] [--option N]...\n"
    "                            [operations]\n"
    "      Loads IN and saves it as OUT. Formats come from the extensions unless\n"
    "      --in-code or --code give them; up to four --option words are handed\n"
    "      to the saver (for JPEG the first is the quality). Operations, applied\n"
    "      in this order between loading and saving:\n"
    "        --depth N          1, 4, 8 or 24 bits (N rounded up to one of them)\n"
    "        --size WxH         scale to exactly W x H pixels\n"
    "        --fit WxH          shrink to fit in W x H, keeping the proportions\n"
    "        --rotate DEG       turn clockwise by DEG degrees\n"
    "        --background RRGGBB  colour behind the corners of a rotation\n"
    "        --mirror           left to right\n"
    "        --flip             top to bottom\n"
    "        --adjust M,A,B,C   colour model M (rgb, cmyk, hsi or hls) shifted\n"
    "                           by the three values A, B, C\n"
    "  pelora-tool thumbs DIR [-r] [--jobs N] [--db DIR]\n"
    "      Makes the thumbnail of every image in DIR (and below it with -r) that\n"
    "      the thumbnail database does not hold yet, with N decode threads\n"
    "      (default: one per core), then prints the hits, made, failed counts\n"
    "      and the time. --db gives the database folder (default: iData beside\n"
    "      the program, or the user's data folder when that is not writable).\n"
    "      A damaged database is mended first. Each image that is not in the\n"
    "      database afterwards gets a line on stderr, then their number; the\n"
    "      exit status is then the result code of the first of them (5 when\n"
    "      the database did not take its thumbnail).\n"
    "  pelora-tool thumbs --check [--db DIR]\n"
    "      Walks the whole thumbnail database and decodes every thumbnail,\n"
    "      changing nothing; exit status 2 when anything is damaged.\n"
    "  pelora-tool --help\n"
    "\n"
    "Exit status: 0 on success, else the result code of the failing step:\n"
    "  2 damaged data or unsupported variant, 3 not of the expected format,\n"
    "  4 out of memory, 5 cannot open, read or write the file, 6 other failure,\n"
    "  7 the format cannot be read or written, 8 the picture or options cannot\n"
    "  be saved in that format; 1 for a wrong command line.\n";

// Prints the message and a pointer to --help on stderr and yields status 1, so callers can return
// its result directly.
int UsageError(const char* message) {
    std::fprintf(stderr, "pelora-tool: %s\nTry 'pelora-tool --help'.\n", message);
    return kUsageError;
}

// Names the file and the codec's text for `code` on stderr, then passes `code` through as the exit
// status.
int Report(const char* file, int code) {
    std::fprintf(stderr, "pelora-tool: %s: %s (result %d)\n", file, pelora::ResultText(code), code);
    return code;
}

// Accepts only a whole string that is a number. strtol with base 0 also takes hexadecimal and
// octal, so "0x10" and "020" both give 16. "12a", an empty string, or a value strtol returns
// outside the 32-bit signed range gives false and leaves `value` untouched.
bool ParseInt(const char* text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 0);
    if (end == text || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    value = int(parsed);
    return true;
}

// Info calls this before checking `result`, so the fields are printed whatever the load returned.
void PrintInfo(const CImgFile& file, int result) {
    const pelora::ImageRecord& r = file.image;
    std::printf("result: %d\n", result);
    std::printf("formatCode: %u\n", r.formatCode);
    std::printf("kind: %d\n", r.kind);
    std::printf("compression: %d\n", r.compression);
    std::printf("width: %d\n", r.header.biWidth);
    std::printf("height: %d\n", r.header.biHeight);
    std::printf("bitCount: %u\n", r.header.biBitCount);
    std::printf("loadedBitCount: %u\n", file.loadedBitCount);
    std::printf("clrUsed: %u\n", r.header.biClrUsed);
    std::printf("imageCount: %d\n", r.imageCount);
    std::printf("sourceWidth: %d\n", r.sourceWidth);
    std::printf("sourceHeight: %d\n", r.sourceHeight);
    std::printf("orientation: %u\n", r.orientation);
    std::printf("bottomUp: %d\n", r.bottomUp);
    std::printf("redMask: 0x%08X\n", r.redMask);
    std::printf("greenMask: 0x%08X\n", r.greenMask);
    std::printf("blueMask: 0x%08X\n", r.blueMask);
    std::printf("alphaMask: 0x%08X\n", r.alphaMask);
    std::printf("state: %u\n", r.state);
    std::printf("sequenceLength: %d\n", r.sequenceLength);
    // Frames are numbered from 1 in list order, independent of each frame's own index field.
    int n = 1;
    for (const pelora::FrameRecord* f = r.firstFrame; f != nullptr; f = f->next, ++n) {
        std::printf(
            "frame %d: index=%d width=%d height=%d bitCount=%u left=%d top=%d delay=%d "
            "transparentColour=0x%08X\n",
            n, f->index, f->header.biWidth, f->header.biHeight, f->header.biBitCount, f->left,
            f->top, f->delay, f->transparentColour);
    }
}

// Takes one FILE and an optional --code; a second non-option word or any other option is a usage
// error. Without --code, -1 is handed to Load as the format code.
int Info(const std::vector<std::string_view>& args) {
    const char* path = nullptr;
    int code = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--code") {
            // ++i consumes the value word, so the loop resumes after it; a missing or non-numeric
            // value ends parsing with status 1.
            if (i + 1 >= args.size() || !ParseInt(args[++i].data(), code)) {
                return UsageError("--code needs a number");
            }
        } else if (path == nullptr && !args[i].starts_with("--")) {
            path = args[i].data();
        } else {
            return UsageError("info takes one FILE and --code N");
        }
    }
    if (path == nullptr) return UsageError("info needs a FILE");

    CImgFile file;
    const int result = file.Load(path, code);
    PrintInfo(file, result);
    if (result != pelora::kOk) return Report(path, result);
    // Reached only after a successful load: an Empty state then means no format was found for the
    // name. This is noted on stderr while the exit status stays that of the load.
    if (file.image.state == pelora::Empty) {
        std::fprintf(stderr, "pelora-tool: %s: no image format is known for this file name\n",
                     path);
    }
    return result;
}

// Collects two paths, the format codes, up to four saver words and the picture operations in any
// order. It then loads IN, applies the operations and saves OUT, stopping at the first failing
// step with that step's status.
int Convert(const std::vector<std::string_view>& args) {
    std::vector<const char*> paths;
    int inCode = -1;
    int outCode = -1;
    std::vector<int32_t> options;
    pelora::tool::ImageOperations operations;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string malformed;
        // The operations get the first look at each word; when they take it, they have already
        // moved i past any value, so the loop just goes on.
        if (operations.parse(args, i, malformed)) continue;
        // A false return with a message means an operation word was malformed; with no message,
        // the word is none of theirs and falls through to the checks below.
        if (!malformed.empty()) return UsageError(malformed.c_str());
        // These three share one value parser; `arg` still names the option after ++i moves to its
        // value, because it was taken before.
        if (arg == "--in-code" || arg == "--code" || arg == "--option") {
            int value = 0;
            if (i + 1 >= args.size() || !ParseInt(args[++i].data(), value)) {
                return UsageError("an option needs a number after it");
            }
            if (arg == "--in-code") inCode = value;
            if (arg == "--code") outCode = value;
            if (arg == "--option") options.push_back(value);
        } else if (!arg.starts_with("--")) {
            paths.push_back(arg.data());
        } else {
            return UsageError("unknown option for convert");
        }
    }
    // Checked only after the loop, so IN and OUT may sit anywhere among the options; more or fewer
    // than two words is a usage error.
    if (paths.size() != 2) return UsageError("convert needs IN and OUT");
    if (options.size() > 4) return UsageError("at most four --option words");

    CImgFile file;
    const int loaded = file.Load(paths[0], inCode);
    if (loaded != pelora::kOk) return Report(paths[0], loaded);
    // A load that succeeds but does not leave the picture Complete has nothing to convert; it
    // exits with kNoCodec, the same status as an unknown OUT extension.
    if (file.image.state != pelora::Complete) {
        std::fprintf(stderr, "pelora-tool: %s: no image format is known for this file name\n",
                     paths[0]);
        return pelora::kNoCodec;
    }
    // Any failure text from the operations is printed against IN and ends with kOtherFailure
    // before OUT is touched.
    if (const std::string failed = operations.apply(file); !failed.empty()) {
        std::fprintf(stderr, "pelora-tool: %s: %s\n", paths[0], failed.c_str());
        return pelora::kOtherFailure;
    }
    // Without --code, the OUT extension picks the format; an explicit --code skips this and meets
    // the unknown check below as given.
    if (outCode == -1) outCode = pelora::FormatFromPath(paths[1]);
    if (outCode == pelora::kFormatUnknown) {
        std::fprintf(stderr, "pelora-tool: %s: no image format is known for this file name\n",
                     paths[1]);
        return pelora::kNoCodec;
    }
    // Unused words go to the saver as zero, so a single "--option 90" yields {90, 0, 0, 0}.
    int32_t words[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < options.size(); ++i)
        words[i] = options[i];
    const int saved = file.Save(paths[1], outCode, words);
    if (saved != pelora::kOk) return Report(paths[1], saved);
    return pelora::kOk;
}

#ifdef PELORA_HAVE_METAFILE
// Qt runs here only to play metafiles; its own notes (no runtime folder
// outside a desktop session, font fallbacks) are not the tool's output.
void KeepQtQuiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Every message but a fatal one is dropped; fatal ones still reach stderr with the tool's
    // prefix.
    if (type == QtFatalMsg) std::fprintf(stderr, "pelora-tool: %s\n", qPrintable(message));
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef PELORA_HAVE_METAFILE
    // Installed before the codecs are registered, so any Qt message during registration already
    // goes through the filter.
    qInstallMessageHandler(KeepQtQuiet);
    pelora::RegisterMetafileCodecs();
#endif
    // Drops argv[0]; each view points into argv, whose strings end in a null, which is why the
    // handlers can pass .data() on as a C string.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) return UsageError("no command given");
    // Help is recognised only as the first word, before any command.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    const std::string_view command = args[0];
    // The command word is removed so each handler sees only its own arguments; `command` stays
    // valid because it views argv, not the vector.
    args.erase(args.begin());
    if (command == "info") return Info(args);
    if (command == "convert") return Convert(args);
    if (command == "thumbs") return pelora::tool::Thumbs(args);
    return UsageError("unknown command");
}
