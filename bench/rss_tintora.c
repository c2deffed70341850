/* Peak memory of parsing one device database with tintoraJTreeParse. */
#include <stdio.h>
#include <stdlib.h>

#include "rss_common.h"
#include "tintora.h"

int main(int argc, char **argv) {
  size_t size = 0;
  char *text = argc == 2 ? rss_read_file(argv[1], &size) : NULL;
  if (!text) {
    fprintf(stderr, "usage: rss_tintora DATABASE.json\n");
    return 2;
  }
  const long text_kb = rss_peak_kb();
  tintoraJValue *root = tintoraJTreeParse(text, NULL, 0);
  const long peak_kb = rss_peak_kb();
  const int parsed = root != NULL;
  tintoraJTreeFree(root);
  free(text);
  if (!parsed) return 1;
  rss_print("tintora", text_kb, peak_kb);
  return 0;
}
