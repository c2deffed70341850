/* Compiled as strict C99: the public header must need nothing beyond it. */
#include <tintora.h>

int header_c99_uses_types(void) {
  tintoraJValue value = {tintoraJTypeNull, {0}};
  tintoraDB_s db = {tintoraObjectDB, tintoraSCOPE_USER, 0, {0, 0}};
  portglob glob_state;
  (void)glob_state;
  return (int)value.type + db.type;
}
