// Colour profiles: finding the file a device names (through the library's search of the ICC
// folders), reading it with bounds, checking its layout and reading its header and
// description (with Little CMS).
#pragma once

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "run.hh"

namespace tintora::cli {

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// What Little CMS reads of a profile.
struct ProfileInfo {
  std::string description;    // its description text (UTF-8), or empty
  unsigned device_class = 0;  // its device class signature ('mntr', 'prtr', 'scnr', ...)
};

// A profile's bytes as read, or why they were not.
struct ProfileBytes {
  std::optional<std::string> bytes;
  std::string problem;  // when there are no bytes: why
};

// Reads the profile file at path: only a regular file (a link counts as what it points to)
// of at most 64 MiB, which fstat shows before anything is read, so that a link to a device
// or a huge file costs nothing.
ProfileBytes read_profile_file(const std::string &path);
// The same for the file name in the folder open as folder_fd, opened with extra_flags too
// (O_NOFOLLOW: a link there is not followed).
ProfileBytes read_profile_at(int folder_fd, const std::string &name, int extra_flags);

// What the bytes are as a profile: its info, or why it is not a valid one.
struct ProfileCheck {
  std::optional<ProfileInfo> info;
  std::string problem;  // when there is no info: why
};
ProfileCheck check_profile(const std::string &bytes);

struct ProfileFile {
  std::string path;
  std::string bytes;  // what was read of it
  ProfileCheck check;
};

// The outcome of looking up a device's profile_name.
struct ProfileLookup {
  bool is_name = true;               // false: the text is no profile name, nothing searched
  std::optional<ProfileFile> found;  // none: in no ICC folder
};

// Looks profile_name up as the library does for the scope of the run (with --system the
// system's ICC folders, else the user's and then the system's) and checks the file found.
ProfileLookup find_profile(const Run &run, const std::string &profile_name);

// "'NAME' is not a profile name: ...", for the commands that refuse one.
std::string not_a_profile_name(const std::string &name);

// The scope of the run's ICC folders (a ::tintoraSCOPE_e).
int profile_scope(const Run &run);

// The profile class a device class expects ('mntr' for a monitor ...); 0 when any fits.
unsigned expected_profile_class(const char *device_class);
// "display", "output (printer)" ...: the words for a profile class in messages.
std::string profile_class_name(unsigned profile_class);

}  // namespace tintora::cli
