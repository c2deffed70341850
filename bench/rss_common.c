#include "rss_common.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

char *rss_read_file(const char *path, size_t *size) {
  FILE *file = fopen(path, "rb");
  if (!file) return NULL;
  char *text = NULL;
  if (fseek(file, 0, SEEK_END) == 0) {
    const long length = ftell(file);
    if (length >= 0 && fseek(file, 0, SEEK_SET) == 0) {
      text = malloc((size_t)length + 1);
      if (text && fread(text, 1, (size_t)length, file) == (size_t)length) {
        text[length] = '\0';
        *size = (size_t)length;
      } else {
        free(text);
        text = NULL;
      }
    }
  }
  fclose(file);
  return text;
}

long rss_peak_kb(void) {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return usage.ru_maxrss;
}

void rss_print(const char *label, long text_kb, long peak_kb) {
  printf("%s text_kb=%ld peak_kb=%ld\n", label, text_kb, peak_kb);
}
