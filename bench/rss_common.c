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

/* The high-water mark of this program's own memory. getrusage's ru_maxrss would do, but on
 * Linux it carries the peak of the process that ran this program over the exec. */
static long high_water_mark_kb(void) {
  FILE *status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (kb < 0 && fgets(line, sizeof line, status))
    if (sscanf(line, "VmHWM: %ld kB", &kb) != 1) kb = -1;
  fclose(status);
  return kb;
}

long rss_peak_kb(void) {
  const long kb = high_water_mark_kb();
  if (kb >= 0) return kb;
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return usage.ru_maxrss;
}

void rss_print(const char *label, long text_kb, long peak_kb) {
  printf("%s text_kb=%ld peak_kb=%ld\n", label, text_kb, peak_kb);
}
