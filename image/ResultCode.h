// Result codes of every loader and saver; 0 is success. CImgFile passes a
// codec's code on unchanged.
#pragma once

namespace pelora {

enum ResultCode : int {
    kOk = 0,
    kDamaged = 2,       // damaged data, or a variant the codec does not support
    kWrongFormat = 3,   // signature, magic number or header check failed
    kNoMemory = 4,      // memory exhausted (or the picture is too large to hold)
    kFileError = 5,     // cannot open, position, read or write; ends too early
    kOtherFailure = 6,  // unexpected condition, unwritable depth, exception
    kNoCodec = 7,       // no loader or no saver for the format code
    kRefused = 8,       // the saver refuses the record or its options
};

// One line, in English, for a user: what the code means.
[[nodiscard]] const char* ResultText(int code);

}  // namespace pelora
