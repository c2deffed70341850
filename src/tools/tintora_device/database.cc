#include "database.hh"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "internal/device_database.hh"
#include "internal/i18n.hh"
#include "report_text.hh"

namespace tintora::device {
namespace {

bool path_exists(const std::string &path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

void make_config(LoadedFile &file, const char *info) {
  file.config.reset(tintoraConfig_FromMem(file.text.get()));
  if (info) tintoraConfig_SetInfo(file.config.get(), info);
}

}  // namespace

ClassList::ClassList(const std::optional<std::string_view> &device_class) {
  if (device_class) {
    single_name_ = std::string(*device_class);
    own_names_ = {single_name_.c_str(), nullptr};
    names_ = own_names_.data();
    count_ = 1;
  } else {
    names_ = tintoraConfigGetDeviceClasses(nullptr, &count_);
  }
}

bool LoadedFile::blank() const {
  if (!text) return true;
  for (const char *at = text.get(); *at; ++at)
    if (!std::isspace(static_cast<unsigned char>(*at))) return false;
  return true;
}

unique_jtree LoadedFile::parse(std::string &error) const {
  return unique_jtree(parse_document(text.get(), error));
}

std::string LoadedFile::parse_error() const {
  std::string error;
  parse(error);
  return error;
}

LoadedFile load_database(const std::string &path, ClassList &classes) {
  LoadedFile file;
  file.name = path;
  file.exists = path_exists(path);
  file.text.reset(tintoraOpenFile(path.c_str(), nullptr));
  make_config(file, path.c_str());
  if (!file.config && !file.blank())
    TN_TOOL_WARN(_("DB file %s is no JSON document (%s); it is read as holding no devices"),
                 path.c_str(), file.parse_error().c_str());
  file.devices = file.config ? tintoraConfig_DevicesCount(file.config.get(), classes.names()) : 0;
  tintoraMessage_p(tintoraLevelDebug, file.config.get(), "Found %d devices.", file.devices);
  return file;
}

LoadedFile read_add_source(const Options &options) {
  LoadedFile source;
  if (options.add_file) {
    source.name = std::string(*options.add_file);
    source.text.reset(tintoraOpenFile(source.name.c_str(), nullptr));
  } else {
    size_t size = 0;
    source.text.reset(tintoraReadFileSToMem(stdin, &size));
  }
  return source;
}

bool load_add_source(LoadedFile &source) {
  const std::string shown_name = source.name.empty() ? _("standard input") : source.name;
  if (!source.text) {
    TN_TOOL_WARN(_("could not read the devices to add from %s"), shown_name.c_str());
    return false;
  }
  make_config(source, source.name.empty() ? nullptr : source.name.c_str());
  if (!source.config && !source.blank()) {
    TN_TOOL_WARN(_("the devices to add from %s are no JSON document (%s)"), shown_name.c_str(),
                 source.parse_error().c_str());
    return false;
  }
  source.text.reset();
  source.devices = source.config ? tintoraConfig_DevicesCount(source.config.get(), nullptr) : 0;
  tintoraMessage_p(tintoraLevelDebug, source.config.get(), "Found %d devices.", source.devices);
  return true;
}

}  // namespace tintora::device
