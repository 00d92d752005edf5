// Diagnostics: the three entry points write exactly the caller's formatted
// text to the standard error stream; nothing is prefixed or appended.
#include "vek_misc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "vek_misc_private.h"

void vek_die(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::exit(1);
}

void vek_warn(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
}

void vek_dprint(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
}
