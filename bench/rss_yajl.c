/* Peak memory of parsing one device database with yajl_tree_parse. */
#include <stdio.h>
#include <stdlib.h>
#include <yajl/yajl_tree.h>

#include "rss_common.h"

int main(int argc, char **argv) {
  size_t size = 0;
  char *text = argc == 2 ? rss_read_file(argv[1], &size) : NULL;
  if (!text) {
    fprintf(stderr, "usage: rss_yajl DATABASE.json\n");
    return 2;
  }
  const long text_kb = rss_peak_kb();
  yajl_val root = yajl_tree_parse(text, NULL, 0);
  const long peak_kb = rss_peak_kb();
  const int parsed = root != NULL;
  yajl_tree_free(root);
  free(text);
  if (!parsed) return 1;
  rss_print("yajl_tree", text_kb, peak_kb);
  return 0;
}
