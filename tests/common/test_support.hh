// What the test suites share: whole files read and written, and a scratch directory of a
// test's own. Everything of the tests lives in namespace tintora::test.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tintora::test {

// The whole content of a file, byte for byte; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the file with text, making its missing directories.
inline void write_file(const std::filesystem::path &path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline bool running_as_root() {
  return ::geteuid() == 0;
}

// Root passes every permission check, and CI runs the tests as root. A test of refused access
// therefore checks through a WithoutRoot: as root the process takes nobody's effective user and
// group (and no supplementary groups) for as long as it lives, after the folder the test works
// in is handed to nobody with everything in it, so that the permission bits the test sets bind
// the process (and the tools it starts) as they bind a user with their own files. Not root:
// nothing changes. Root's ids come back when it ends.
// A process that cannot take root's ids back stops: the next test must not run as nobody.
class WithoutRoot {
 public:
  static constexpr uid_t kNobody = 65534;

  explicit WithoutRoot(const std::filesystem::path &folder) {
    if (!running_as_root()) return;
    hand_to_nobody(folder);
    const int count = ::getgroups(0, nullptr);
    groups_.resize(count > 0 ? static_cast<size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, groups_.data()) != count) groups_.clear();
    dropped_ = ::setgroups(0, nullptr) == 0 && ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    if (!dropped_) {
      restore();
      throw std::runtime_error("could not take nobody's user and group");
    }
  }
  ~WithoutRoot() {
    if (dropped_) restore();
  }

  WithoutRoot(const WithoutRoot &) = delete;
  WithoutRoot &operator=(const WithoutRoot &) = delete;

 private:
  static void hand_to_nobody(const std::filesystem::path &folder) {
    std::error_code error;
    ::lchown(folder.c_str(), kNobody, kNobody);
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
      ::lchown(entry->path().c_str(), kNobody, kNobody);
  }
  void restore() const {
    // The user goes back first: only root may take its group and groups back.
    if (::seteuid(0) != 0 || ::setegid(0) != 0 ||
        ::setgroups(groups_.size(), groups_.empty() ? nullptr : groups_.data()) != 0) {
      std::fputs("WithoutRoot: could not take root's ids back\n", stderr);
      std::abort();
    }
  }

  std::vector<gid_t> groups_;
  bool dropped_ = false;
};

// A fresh directory below the temporary directory ($TMPDIR, else /tmp) for one test, removed
// with everything in it, even where the test took its permissions away. Throws when none can
// be made, so that no test goes on in a directory that is not its own.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tintora-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::string &path() const { return path_; }
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

 private:
  std::string path_;
};

}  // namespace tintora::test
