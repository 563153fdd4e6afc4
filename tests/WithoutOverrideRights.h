#pragma once
// Root may read and write whatever the permission bits say; tests of refusals drop the override
// rights from the calling thread for their own duration (threads started meanwhile inherit the
// lowered set), so they run for root as for any user.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quavette::testing {

class WithoutOverrideRights {
public:
    WithoutOverrideRights() {
        hdr_.version = _LINUX_CAPABILITY_VERSION_3;
        hdr_.pid = 0;
        if (::syscall(SYS_capget, &hdr_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ok_ = ::syscall(SYS_capset, &hdr_, lowered) == 0;
    }
    ~WithoutOverrideRights() {
        if (ok_) ::syscall(SYS_capset, &hdr_, saved_);
    }
    WithoutOverrideRights(const WithoutOverrideRights&) = delete;
    WithoutOverrideRights& operator=(const WithoutOverrideRights&) = delete;

    // True when permission bits now bind this thread (not root, or root without the rights).
    bool binding() const { return ok_ || ::geteuid() != 0; }

private:
    __user_cap_header_struct hdr_{};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

}  // namespace quavette::testing
