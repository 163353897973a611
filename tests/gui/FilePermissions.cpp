/*
 * Drops the two file-access override capabilities from the calling thread's effective set for the
 * guard's lifetime, then puts the saved effective words back. Read and Write wrap raw capget and
 * capset with a version 3 header, whose two data words hold capabilities 0 to 31 and 32 to 63; pid
 * 0 means the calling thread.
 */
#include "tests/gui/FilePermissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace pelora::test {
namespace {

struct Capabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
};

Capabilities Read() {
    Capabilities caps;
    if (syscall(SYS_capget, &caps.header, caps.data) != 0)
        throw std::runtime_error("capget failed");
    return caps;
}

void Write(Capabilities caps) {
    if (syscall(SYS_capset, &caps.header, caps.data) != 0)
        throw std::runtime_error("capset failed");
}

// Both bits are below 32, so only data[0] needs masking.
constexpr unsigned int kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

ObeyFilePermissions::ObeyFilePermissions() {
    Capabilities caps = Read();
    if ((caps.data[0].effective & kOverrides) == 0) return;
    effective_[0] = caps.data[0].effective;
    effective_[1] = caps.data[1].effective;
    caps.data[0].effective &= ~kOverrides;  // still permitted: the destructor raises them again
    Write(caps);
    dropped_ = true;
}

ObeyFilePermissions::~ObeyFilePermissions() {
    // Nothing was dropped, so nothing is restored.
    if (!dropped_) return;
    Capabilities caps = Read();
    caps.data[0].effective = effective_[0];
    caps.data[1].effective = effective_[1];
    try {
        Write(caps);
    } catch (const std::exception&) {
        // Nothing to do in a destructor; later tests read as a user would.
    }
}

}  // namespace pelora::test
