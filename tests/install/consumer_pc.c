/* A minimal consumer built against an installed tree: a name of each version node. */
#include <stdio.h>
#include <tintora.h>

int main(void) {
  char *json = NULL;
  if (tintoraVersion() != 300) {
    fprintf(stderr, "unexpected version %d\n", tintoraVersion());
    return 1;
  }
  if (tintoraEdidToJSON(NULL, 0, NULL, &json, NULL, 0) != 1 || json) {
    fputs("tintoraEdidToJSON took no EDID\n", stderr);
    return 1;
  }
  if (tintoraConfig_DeviceRemove(NULL, NULL, 0) != 1) {
    fputs("tintoraConfig_DeviceRemove removed a device of no object\n", stderr);
    return 1;
  }
  puts("ok");
  return 0;
}
