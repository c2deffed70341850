/* Shared by the two peak-memory programs: reading the database and reporting the peak. */
#ifndef TINTORA_BENCH_RSS_COMMON_H
#define TINTORA_BENCH_RSS_COMMON_H

#include <stddef.h>

/* The whole file as a NUL-terminated text from malloc, or NULL. */
char *rss_read_file(const char *path, size_t *size);
/* The peak resident set size of this process so far, in kilobytes. */
long rss_peak_kb(void);
/* Prints "<label> text_kb=<peak with the text read> peak_kb=<peak after parsing>". */
void rss_print(const char *label, long text_kb, long peak_kb);

#endif
