/* tintora_list: lists the devices of the user's colour device database.
 *
 * A small example of a program built against an installed libTintora. It loads the user's
 * database (color/settings/tintora.json below $XDG_CONFIG_HOME, or ~/.config) and, for each
 * file loaded, prints one line per device: its position, its class and its key/value pairs.
 * Every string and list the library hands out is released again.
 *
 * Exit codes: 0 when the database could be set up (even when it holds no device), 1 when not.
 */
#include <stdio.h>
#include <stdlib.h>

#include <tintora.h>

/* Releases a device record: the texts of both parallel arrays and the arrays themselves.
 * Both arrays have one slot per member and a closing NULL; every member of a parsed device
 * has a value text, while a member with an empty key leaves its key slot NULL, so the values
 * array tells the length. */
static void release_record(char **keys, char **values) {
  int i;
  for (i = 0; values && values[i]; ++i) {
    if (keys) free(keys[i]);
    free(values[i]);
  }
  free(keys);
  free(values);
}

/* Prints "POSITION CLASS key=\"value\" ..." for every device of one database file. */
static void list_devices(tintoraConfig_s *config) {
  int count = tintoraConfig_DevicesCount(config, NULL);
  int pos;
  for (pos = 0; pos < count; ++pos) {
    char **keys = NULL, **values = NULL;
    const char *device_class = tintoraConfig_DeviceGet(config, NULL, pos, &keys, &values, malloc);
    int i;
    if (!device_class) continue;
    printf("%d %s", pos, device_class);
    for (i = 0; values && values[i]; ++i)
      printf(" %s=\"%s\"", keys && keys[i] ? keys[i] : "", values[i]);
    putchar('\n');
    release_record(keys, values);
  }
}

int main(void) {
  tintoraDB_s *db;
  int files, i;

  tintoraInit();
  db = tintoraDB_NewFrom(NULL, tintoraSCOPE_USER);
  if (!db) {
    fputs("tintora_list: could not set up the device database\n", stderr);
    return 1;
  }
  files = tintoraArray_Count(&db->configs);
  for (i = 0; i < files; ++i) {
    tintoraConfig_s *config = (tintoraConfig_s *)db->configs.items[i];
    printf("# database file %d: %d devices\n", i, tintoraConfig_DevicesCount(config, NULL));
    list_devices(config);
  }
  tintoraDB_Release(&db);
  return 0;
}
