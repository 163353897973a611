#include "image/codecs/JpegLibrary.h"

namespace pelora::jpeg {
namespace {

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);  // formatted for a debugger; not shown
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->recovery, 1);
}

// Warnings (a premature end of data, say) are not the user's business.
void StayQuiet(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* InstallErrorManager(ErrorManager& manager) {
    jpeg_std_error(&manager.base);
    manager.base.error_exit = JumpBack;
    manager.base.output_message = StayQuiet;
    return &manager.base;
}

}  // namespace pelora::jpeg
