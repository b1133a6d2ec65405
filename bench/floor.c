/* The least the count takes, in C: reads Adatok.txt in 64 KiB blocks, takes
   the flight number and the two numbers of each line, and writes each trace
   line with one write(2), the flush every record owes. It knows none of the
   rules for malformed lines, as the benchmark's data is well formed: fields
   are split at single spaces, and a line is at most 4 KiB. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { BLOCK = 1 << 16, LINE = 1 << 12 };

static char in[LINE + BLOCK];
static char judged[LINE], line[2 * LINE + 2];
static size_t judged_len;
static int started, low;
static long db;

static void put(const char* s, size_t n) {
  while (n > 0) {
    ssize_t k = write(1, s, n);
    if (k <= 0) return;
    s += k;
    n -= (size_t)k;
  }
}

static long number(const char** p) {
  long v = 0;
  while (**p == ' ') ++*p;
  for (; **p >= '0' && **p <= '9'; ++*p) v = v * 10 + (**p - '0');
  return v;
}

/* The trace line "<key>,<judged>", in one write. */
static void trace(const char* key, size_t key_len) {
  size_t n = key_len;
  memcpy(line, key, key_len);
  line[n++] = ',';
  memcpy(line + n, judged, judged_len);
  n += judged_len;
  line[n++] = '\n';
  put(line, n);
}

/* One line, [s, e), its LF at e. */
static void record(const char* s, const char* e) {
  const char* key = " ";
  size_t key_len = 1;
  if (e > s && e[-1] == '\r') --e;
  if (e > s) {
    key = s;
    key_len = (size_t)((const char*)memchr(s, ' ', (size_t)(e - s)) - s);
  }
  if (started) trace(key, key_len);
  if (!started || key_len != judged_len || memcmp(key, judged, key_len) != 0) {
    if (started) db += low;
    low = 0;
    memcpy(judged, key, key_len);
    judged_len = key_len;
  }
  started = 1;
  /* An empty line keeps the numbers before it, whose flight is judged. */
  if (e > s) {
    const char* p = memchr(s + key_len + 1, ' ', (size_t)(e - s - (long)key_len - 1));
    long seats = number(&p), passengers = number(&p);
    low = low || passengers < seats / 2;
  }
}

int main(void) {
  size_t have = 0, n;
  ssize_t k;
  int fd;
  char out[64];
  put("Hello world!\n", 13);
  fd = open("Adatok.txt", O_RDONLY);
  if (fd < 0) {
    put("Hibas fajlnev\n", 14);
    return 1;
  }
  while ((k = read(fd, in + have, BLOCK)) > 0) {
    char *p = in, *end = in + have + k, *lf;
    while ((lf = memchr(p, '\n', (size_t)(end - p))) != NULL) {
      *lf = ' '; /* ends the last number */
      record(p, lf);
      p = lf + 1;
    }
    have = (size_t)(end - p);
    memmove(in, p, have);
  }
  if (have > 0) {
    in[have] = ' ';
    record(in, in + have);
  }
  /* The read that finds the end is traced too, with the last number read. */
  if (started) trace(judged, judged_len);
  n = (size_t)snprintf(out, sizeof out, "%ld db jaratnal fordul elo\n alacsony kihasznaltsag\n",
                       db);
  put(out, n);
  return 0;
}
