// Letter-case resolution: a name that does not exist as typed finds the entry that differs
// from it only in ASCII letter case, component by component.

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <vector>

#include "platform/file_access.h"
#include "platform/file_system.h"

namespace cellpaint {

namespace {

using file_access::Base;
using file_access::Descriptor;
using file_access::unusable_name;

// ASCII letters only: other bytes may be parts of longer characters.
char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_letters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

// The first entry of the directory, in byte order, that differs from `component` only in
// letter case; "" if none.
std::string letter_case_match(const Base& base, const std::string& directory,
                              const std::string& component) {
    Descriptor listed = base.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!listed.valid()) return "";
    DIR* entries = ::fdopendir(listed.get());
    if (entries == nullptr) return "";
    listed.release(); // the stream owns it now
    std::string best;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (same_letters(candidate, component) && (best.empty() || candidate < best))
            best = candidate;
    }
    ::closedir(entries);
    return best;
}

} // namespace

std::string resolve_letter_case(const FileRoot& root, const std::string& name) {
    if (unusable_name(name)) return name;
    int error = 0;
    const Base base(root, error);
    if (error != 0 || base.has_entry(name)) return name;

    std::vector<std::string> given;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        given.push_back(name.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string resolved;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string& component = given[i];
        const std::string directory = i == 0 ? "." : resolved.empty() ? "/" : resolved;
        const std::string exact = i == 0 ? component : resolved + "/" + component;
        std::string found = component;
        if (!component.empty() && component != "." && component != ".." && !base.has_entry(exact)) {
            found = letter_case_match(base, directory, component);
            if (found.empty()) {
                for (std::size_t rest = i; rest < given.size(); ++rest)
                    resolved += (rest == 0 ? "" : "/") + given[rest];
                return resolved;
            }
        }
        resolved = i == 0 ? found : resolved + "/" + found;
    }
    return resolved;
}

} // namespace cellpaint
