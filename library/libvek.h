/* libvek: two-dimensional vector graphics.  Includes every public header. */
#ifndef LIBVEK_H
#define LIBVEK_H

#include "libvek-features.h"
#include "vek_affine.h"
#include "vek_bpath.h"
#include "vek_misc.h"
#include "vek_pixbuf.h"
#include "vek_rect.h"
#include "vek_rect_uta.h"
#include "vek_rgb_a_affine.h"
#include "vek_rgb_affine.h"
#include "vek_rgb_bitmap_affine.h"
#include "vek_rgb_pixbuf_affine.h"
#include "vek_rgb_rgba_affine.h"
#include "vek_svp.h"
#include "vek_svp_vpath.h"
#include "vek_uta.h"
#include "vek_uta_ops.h"
#include "vek_uta_rect.h"
#include "vek_uta_svp.h"
#include "vek_uta_vpath.h"
#include "vek_vpath.h"
#include "vek_vpath_bpath.h"
#include "vek_vpath_dash.h"
#include "vek_vpath_svp.h"

#endif
