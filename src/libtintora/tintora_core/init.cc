// Library start-up: debug level from the environment, binding of the translation catalogue.
#include <libintl.h>

#include <climits>
#include <cstdlib>
#include <cstring>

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

// Binds the catalogue directory once for the process; the texts made here live as long.
void bind_catalogue() {
  const char *localedir = std::getenv("TN_LOCALEDIR");
  if (localedir && *localedir) {
    if (char *copy = strdup(localedir)) tintora_domain_path = copy;
  }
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
