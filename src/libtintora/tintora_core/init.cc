// Library start-up: debug level from the environment, binding of the translation catalogue.
#include <dirent.h>
#include <dlfcn.h>
#include <libintl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "init.hh"
#include "internal/i18n.hh"
#include "internal/report.hh"
#include "tintora.h"
#include "tintora_build_config.h"

namespace tintora::init {
namespace {

// atoi without its undefined behaviour on overflow: not a number gives 0.
int debug_level_of(const char *text) {
  const long level = std::strtol(text, nullptr, 10);
  if (level > INT_MAX) return INT_MAX;
  if (level < INT_MIN) return INT_MIN;
  return static_cast<int>(level);
}

void read_debug_level() {
  const char *debug = std::getenv("TN_DEBUG");
  if (!debug) return;
  tintora_debug = debug_level_of(debug);
  if (tintora_debug)
    TN_REPORT_AS(tintoraLevelDebug, nullptr, "tintoraInit", "Tintora v%s config: %d",
                 TINTORA_VERSION_TEXT, kVersion);
}

// Whether directory holds a catalogue of the library's domain, for any language.
bool holds_catalogues(const std::string &directory) {
  DIR *dir = ::opendir(directory.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent *entry = found ? nullptr : ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string catalogue =
        directory + "/" + entry->d_name + "/LC_MESSAGES/" TINTORA_TEXT_DOMAIN ".mo";
    found = ::access(catalogue.c_str(), R_OK) == 0;
  }
  ::closedir(dir);
  return found;
}

// The catalogue directory as installed beside this library: the library's own directory and
// the way from the library directory to the catalogue directory that the install layout
// gives. So an install moved to another prefix (cmake --install --prefix, a package) finds
// its catalogues, as the tools find the library through their relative RUNPATH.
std::string catalogues_beside_library() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void *>(&tintoraInit), &info) == 0 || !info.dli_fname) return {};
  const std::string library = info.dli_fname;
  const size_t slash = library.rfind('/');
  if (slash == std::string::npos) return {};
  return library.substr(0, slash + 1) + TINTORA_LOCALEDIR_FROM_LIBDIR;
}

// Where the catalogues are: TN_LOCALEDIR when set, else the directory the build was
// configured with when it holds them, else the one beside the library when that does.
// NULL keeps the configured directory.
char *catalogue_directory() {
  const char *localedir = std::getenv("TN_LOCALEDIR");
  if (localedir && *localedir) return strdup(localedir);
  if (holds_catalogues(TINTORA_LOCALEDIR)) return nullptr;
  const std::string beside = catalogues_beside_library();
  if (!beside.empty() && holds_catalogues(beside)) return strdup(beside.c_str());
  return nullptr;
}

// Binds the catalogue directory once for the process; the texts made here live as long.
void bind_catalogue() {
  if (char *directory = catalogue_directory()) tintora_domain_path = directory;
  // setenv keeps its own copy: a text handed to putenv would be lost once libc drops the
  // environment array at exit, which leak checkers report.
  setenv("NLSPATH", tintora_domain_path, 1);
  bindtextdomain(TINTORA_TEXT_DOMAIN, tintora_domain_path);
  if (tintora_debug)
    TN_REPORT_AS(tintoraLevelWarning, nullptr, "tintoraInit", "bindtextdomain() to \"%s\"",
                 tintora_domain_path);
}

}  // namespace

int initialise() {
  read_debug_level();
  if (tintora_i18n_init) return tintora_i18n_init;
  tintora_i18n_init = 1;
  bind_catalogue();
  return tintora_i18n_init;
}

}  // namespace tintora::init
