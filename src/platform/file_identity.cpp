/*
 * Tells whether two names reach one file by opening each through the same Base and comparing the
 * device and inode that fstat reports. A name that is unusable or can't be opened yields no
 * identity.
 */
#include "platform/file_identity.h"

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

#include "platform/file_access.h"

namespace cellpaint {

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

std::optional<Identity> identity(const file_access::Base& base, const std::string& name) {
    if (file_access::unusable_name(name)) return std::nullopt;
    const file_access::Descriptor file = base.open(name, O_PATH | O_CLOEXEC);
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) return std::nullopt;
    return Identity{info.st_dev, info.st_ino};
}

} // namespace

bool same_file(const FileRoot& root, const std::string& a, const std::string& b) {
    int error = 0;
    const file_access::Base base(root, error);
    if (error != 0) return false;
    const std::optional<Identity> first = identity(base, a);
    // Testing `first` matters: two empty optionals compare equal, so two unreachable names would
    // otherwise count as one file.
    return first && first == identity(base, b);
}

} // namespace cellpaint
