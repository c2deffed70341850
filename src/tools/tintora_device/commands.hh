// The commands of tintora_device: each works on the loaded database (and the devices to add)
// with the class list and settings of the run, and writes its output.
#pragma once

#include <cstdio>
#include <string>

#include "database.hh"
#include "options.hh"

namespace tintora::device {

// What one command sees of a run.
struct RunData {
  const Options &options;
  ClassList &classes;
  const LoadedFile &database;
  const LoadedFile *additions;  // NULL without -a, or when nothing could be read
};

// Prints the summary line, or with --long every key/value pair, of each selected device.
void list_devices(const RunData &run);

// A device database document of the selected devices, the database's first within each
// class, then the added ones.
struct DeviceDocument {
  std::string text;  // empty when no device was taken
  // With -e: the device left out, by its class (index into the class list) and its index in
  // that class's array; -1 when the position named none of the database's devices.
  int erased_class = -1;
  int erased_index = -1;

  bool erased() const { return erased_class >= 0; }
};
DeviceDocument build_document(const RunData &run);
// Writes the same document to out as it is made, in large pieces.
// Its text is then empty.
DeviceDocument stream_document(const RunData &run, std::FILE *out);

}  // namespace tintora::device
