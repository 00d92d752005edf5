/* Version of libvek and the two empty start-up hooks. */
#ifndef LIBVEK_FEATURES_H
#define LIBVEK_FEATURES_H

#include "vek_misc.h"

#define LIBVEK_MAJOR_VERSION 2
#define LIBVEK_MINOR_VERSION 3
#define LIBVEK_MICRO_VERSION 17
#define LIBVEK_VERSION "2.3.17"

VEK_BEGIN_DECLS

VEK_API extern const int libvek_major_version;
VEK_API extern const int libvek_minor_version;
VEK_API extern const int libvek_micro_version;
/* "2.3.17": always agrees with the three numbers. */
VEK_API extern const char *const libvek_version;

/* Do nothing; a host may call them around its own start-up. */
VEK_API void libvek_preinit(void);
VEK_API void libvek_postinit(void);

VEK_END_DECLS

#endif
