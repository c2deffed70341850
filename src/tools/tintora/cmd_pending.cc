// Commands still to be written.
#include "commands.hh"

namespace tintora::cli {

#define PENDING(name)                  \
  int name(Run &, const Arguments &) { \
    return fail("not written yet");    \
  }
PENDING(set_command)
PENDING(unset_command)
PENDING(remove_command)
PENDING(monitors_command)
PENDING(add_monitor_command)
PENDING(profile_command)
PENDING(assign_command)
PENDING(key_get_command)
PENDING(key_set_command)
PENDING(key_delete_command)
PENDING(key_list_command)

}  // namespace tintora::cli
