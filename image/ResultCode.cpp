/*
 * Maps each ResultCode to a fixed English sentence for users. The strings are literals, so the
 * returned pointer stays valid and is never freed by the caller.
 */
#include "image/ResultCode.h"

namespace pelora {

const char* ResultText(int code) {
    switch (code) {
        case kOk:
            return "success";
        case kDamaged:
            return "the data are damaged or use a variant that is not supported";
        case kWrongFormat:
            return "the file is not of the expected format";
        case kNoMemory:
            return "not enough memory (or the picture is too large)";
        case kFileError:
            return "the file cannot be opened, read or written, or ends too early";
        case kOtherFailure:
            return "the operation failed unexpectedly";
        case kNoCodec:
            return "this format cannot be read or written";
        case kRefused:
            return "the picture or the options cannot be saved in this format";
        // Any code outside the enum, including 1 and negative values, ends up here.
        default:
            return "unknown failure";
    }
}

}  // namespace pelora
