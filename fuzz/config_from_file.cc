// The rule of what a database file is, on fuzzed file contents: tintoraConfig_FromFile under
// each of its flags. A file is refused with a terminated reason or read into an object whose
// top level is an object; the refusing flags only ever refuse more; and a file accepted for
// rewriting is written back without loss: its JSON text, read by the same rule, is accepted
// again and written as the same text.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "fuzz_targets.hh"
#include "tintora.h"

namespace tintora::fuzz {
namespace {

// One scratch file per process, rewritten for every input.
const std::string &scratch_path() {
  static const std::string path = [] {
    const char *directory = std::getenv("TMPDIR");
    std::string pattern =
        std::string(directory && *directory ? directory : "/tmp") + "/tintora-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    check(fd >= 0, "no scratch file");
    ::close(fd);
    return pattern;
  }();
  return path;
}

void put_file(const std::string &path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  check(fd >= 0, "the scratch file cannot be opened");
  check(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
        "the scratch file cannot be written");
  ::close(fd);
}

// Reads the file under flags; the result's promises are checked here. Returns the object or
// NULL (the caller releases it).
tintoraConfig_s *read_checked(const std::string &path, int flags) {
  constexpr size_t kGuard = 8;
  char reason[256 + kGuard];
  std::memset(reason, 'x', sizeof reason);
  // A short buffer sometimes: the reason is cut and terminated inside it.
  const size_t size = (flags & tintoraFILE_MISSING_IS_EMPTY) ? 6 : 256;
  tintoraConfig_s *config = tintoraConfig_FromFile(path.c_str(), flags, reason, size);
  for (size_t i = size; i < sizeof reason; ++i) check(reason[i] == 'x', "the reason overran");
  check(std::memchr(reason, '\0', size) != nullptr, "the reason is not terminated");
  if (!config) {
    check(reason[0] != '\0', "a refusal without a reason");
    return nullptr;
  }
  check(reason[0] == '\0', "an accepted file with a reason");
  check(config->info && path == config->info, "the object's info is not the path");
  check(config->quor && config->quor->type == tintoraJTypeObject, "the top level is no object");
  return config;
}

// Read for the tree alone, the file gives the verdict and the tree of a reading without the
// flag (whole), and no text beside it.
void check_tree_only(const std::string &path, const tintoraConfig_s *whole) {
  tintoraConfig_s *tree = read_checked(path, tintoraFILE_TREE_ONLY);
  check((tree != nullptr) == (whole != nullptr), "reading for the tree alone changed the verdict");
  if (tree) {
    check(tree->json_text && !*tree->json_text, "the tree alone came with a text");
    if (json_of(tree->quor) != json_of(whole->quor)) fail("the tree alone is another tree");
  }
  tintoraConfig_Release(&tree);
}

}  // namespace

int config_from_file(const uint8_t *data, size_t size) {
  silence_messages();
  const std::string &path = scratch_path();
  put_file(path, std::string_view(reinterpret_cast<const char *>(data), size));
  const int flag_sets[] = {0, tintoraFILE_MISSING_IS_EMPTY, tintoraFILE_TO_REWRITE,
                           tintoraFILE_TO_REWRITE | tintoraFILE_REFUSE_COMMENTS};
  bool accepted_before = true;
  tintoraConfig_s *for_rewrite = nullptr;
  for (const int flags : flag_sets) {
    tintoraConfig_s *config = read_checked(path, flags);
    if (flags == 0) check_tree_only(path, config);
    // Each set refuses at least what the one before refused.
    check(!config || accepted_before, "a refusing flag accepted a refused file");
    accepted_before = config != nullptr;
    if (flags == tintoraFILE_TO_REWRITE) {
      for_rewrite = config;
      continue;
    }
    tintoraConfig_Release(&config);
  }
  if (for_rewrite) {
    const std::string written = json_of(for_rewrite->quor);
    tintoraConfig_Release(&for_rewrite);
    put_file(path, written);
    tintoraConfig_s *again = read_checked(path, tintoraFILE_TO_REWRITE);
    if (!again) fail("the written text of an accepted file is refused", written);
    if (json_of(again->quor) != written) fail("the written text changed when read again", written);
    tintoraConfig_Release(&again);
  }
  return 0;
}

}  // namespace tintora::fuzz
