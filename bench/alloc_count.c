// Counts the heap allocations of a process, for bench/allocs.sh: preloaded, it passes malloc,
// calloc, realloc and the aligned allocations on to the C library and counts calls and bytes
// asked for. SIGUSR1 appends "calls bytes\n" (totals since the start) to the file that
// ALLOC_COUNT_FILE names. Built on demand by the script, not part of the build:
//   cc -O2 -shared -fPIC -o alloc_count.so bench/alloc_count.c
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t n, size_t size);
extern void* __libc_realloc(void* p, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static atomic_ulong calls;
static atomic_ulong bytes;
static char out_path[512];

static void count(size_t size) {
  atomic_fetch_add_explicit(&calls, 1, memory_order_relaxed);
  atomic_fetch_add_explicit(&bytes, size, memory_order_relaxed);
}

void* malloc(size_t size) {
  count(size);
  return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
  count(n * size);
  return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
  count(size);
  return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size) {
  count(size);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}

// Writes the decimal digits of n to the end of buf[0, *end), moving *end back.
static void put_number(char* buf, size_t* end, unsigned long n) {
  do {
    buf[--*end] = (char)('0' + n % 10);
    n /= 10;
  } while (n);
}

// Only async-signal-safe calls: open, write, close.
static void report(int sig) {
  (void)sig;
  if (!out_path[0]) return;
  char line[64];
  size_t end = sizeof line;
  line[--end] = '\n';
  put_number(line, &end, atomic_load(&bytes));
  line[--end] = ' ';
  put_number(line, &end, atomic_load(&calls));
  int fd = open(out_path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ssize_t written = write(fd, line + end, sizeof line - end);
  (void)written;
  close(fd);
}

__attribute__((constructor)) static void start(void) {
  const char* path = getenv("ALLOC_COUNT_FILE");
  if (path && strlen(path) < sizeof out_path) strcpy(out_path, path);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = report;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, NULL);
}
