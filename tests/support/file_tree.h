#pragma once

// A directory tree of its own for each file-system test, and the bytes the tests write.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/file_system.h"
#include "support/child_process.h"

namespace cellpaint::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes pattern(std::size_t size, std::uint8_t first) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

inline Bytes joined(Bytes head, const Bytes& whole) {
    head.insert(head.end(), whole.begin() + static_cast<std::ptrdiff_t>(head.size()), whole.end());
    return head;
}

inline const Bytes old_bytes = Bytes(866, 0xEE);
inline const Bytes new_bytes = pattern(74, 1);

// A directory tree of its own for each test, removed with everything in it.
class Tree {
  public:
    Tree() {
        std::string name = (fs::temp_directory_path() / "cellpaint-fs-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("no temporary directory");
        top_ = name;
    }
    ~Tree() {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(top_, ignored))
            if (entry.is_directory() && !entry.is_symlink()) ::chmod(entry.path().c_str(), 0700);
        fs::remove_all(top_, ignored);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const fs::path& top() const { return top_; }
    std::string operator/(const std::string& name) const { return (top_ / name).string(); }

    void put(const std::string& name, const Bytes& bytes, mode_t mode = 0644) const {
        fs::create_directories((top_ / name).parent_path());
        std::ofstream out(*this / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        ::chmod((*this / name).c_str(), mode);
    }
    Bytes get(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void directory(const std::string& name, mode_t mode = 0755) const {
        fs::create_directories(top_ / name);
        ::chmod((*this / name).c_str(), mode);
    }
    void link(const std::string& name, const std::string& destination) const {
        fs::create_symlink(destination, top_ / name);
    }
    struct stat info(const std::string& name) const {
        struct stat result {};
        ::lstat((*this / name).c_str(), &result);
        return result;
    }
    // The entries of a directory: where a temporary file would be left behind.
    std::set<std::string> entries(const std::string& name = "") const {
        std::set<std::string> result;
        for (const auto& entry : fs::directory_iterator(top_ / name))
            result.insert(entry.path().filename().string());
        return result;
    }
    // Everything outside `except`: file bytes and link destinations by path.
    std::map<std::string, std::string> snapshot(const std::string& except) const {
        std::map<std::string, std::string> result;
        for (auto it = fs::recursive_directory_iterator(top_); it != fs::end(it); ++it) {
            const std::string name = fs::relative(it->path(), top_).string();
            if (name == except) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_symlink()) {
                result[name] = "-> " + fs::read_symlink(it->path()).string();
            } else if (it->is_regular_file()) {
                const Bytes bytes = get(name);
                result[name] = std::string(bytes.begin(), bytes.end());
            } else {
                result[name] = "dir";
            }
        }
        return result;
    }
    // When the tests run as root, permission bits bind only an unprivileged user; the tree is
    // handed to that user so that it is still that user's own tree.
    void hand_to_nobody() const {
        if (::geteuid() != 0) return;
        ::lchown(top_.c_str(), nobody, nobody);
        for (const auto& entry : fs::recursive_directory_iterator(top_))
            ::lchown(entry.path().c_str(), nobody, nobody);
    }

  private:
    fs::path top_;
};

inline FileOutcome write(const FileRoot& root, const std::string& name, const Bytes& bytes) {
    return write_file_start(root, name, bytes);
}

} // namespace cellpaint::testing
