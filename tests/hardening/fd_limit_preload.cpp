// SPDX-License-Identifier: MIT
// Taken into the reminder with LD_PRELOAD by the test of too many open
// files. Once the dynamic loader has opened every library (it needs a
// descriptor for each), this lowers the process's limit of descriptors to
// those it has open, so that the program's first open of a file fails with
// EMFILE, as in a session that has used up its descriptors.

#include <sys/resource.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void leaveNoFreeDescriptor() {
    const int lowestFree = ::dup(0);
    if (lowestFree < 0) return;
    ::close(lowestFree);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    limit.rlim_cur = static_cast<rlim_t>(lowestFree);
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace
