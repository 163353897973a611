// What the JPEG loader and saver share: libjpeg's header and an error manager
// that jumps back to the caller instead of ending the process or printing.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace pelora::jpeg {

struct ErrorManager {
    jpeg_error_mgr base;  // first, so libjpeg's pointer is also ours
    std::jmp_buf recovery;
};

// Fills manager with libjpeg's standard routines, silenced, whose fatal error
// longjmps to manager.recovery; returns the pointer for cinfo.err.
jpeg_error_mgr* InstallErrorManager(ErrorManager& manager);

}  // namespace pelora::jpeg
