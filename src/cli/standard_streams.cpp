#include "cli/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cellpaint {

bool open_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // An open takes the lowest free number, which is this one: those below are open by now.
        if (::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) < 0) return false;
    }
    return true;
}

} // namespace cellpaint
