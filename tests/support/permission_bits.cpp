/*
 * Clears two bits in the calling thread's effective capability set for the object's lifetime, then
 * puts the saved set back. Constructor and destructor must therefore run on the same thread.
 */
#include "support/permission_bits.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The raw calls act on the calling thread only (the C library's wrappers for
// changing ids would act on every thread).
bool get_capabilities(__user_cap_data_struct (&data)[2])
{
    // Version 3 splits each set over two 32-bit words, hence the arrays of two; pid 0 means the
    // calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool set_capabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

constexpr unsigned int OVERRIDES = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

PermissionBitsEnforced::PermissionBitsEnforced()
{
    __user_cap_data_struct data[2] = {};
    if (!get_capabilities(data) || !(data[0].effective & OVERRIDES))
        return;
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    // Only the effective set is lowered; the permitted set keeps both bits, which is what lets the
    // destructor raise them again.
    data[0].effective &= ~OVERRIDES;
    restore_ = set_capabilities(data);
}

PermissionBitsEnforced::~PermissionBitsEnforced()
{
    __user_cap_data_struct data[2] = {};
    if (!restore_ || !get_capabilities(data))
        return;
    data[0].effective = effective_[0];
    data[1].effective = effective_[1];
    set_capabilities(data);
}

#else

PermissionBitsEnforced::PermissionBitsEnforced() = default;
PermissionBitsEnforced::~PermissionBitsEnforced() = default;

#endif
