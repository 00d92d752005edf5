/*
 * Compiles the header's version macros into constants readable at run time.
 */
#include "libvek-features.h"

// Const would mean internal linkage here without the header's extern declarations.
const int libvek_major_version = LIBVEK_MAJOR_VERSION;
const int libvek_minor_version = LIBVEK_MINOR_VERSION;
const int libvek_micro_version = LIBVEK_MICRO_VERSION;
const char *const libvek_version = LIBVEK_VERSION;

void libvek_preinit(void) {}
void libvek_postinit(void) {}
