/* libvek: two-dimensional vector graphics.  Includes every public header. */
#ifndef LIBVEK_H
#define LIBVEK_H

#include "libvek-features.h"
#include "vek_affine.h"
#include "vek_alphagamma.h"
#include "vek_bpath.h"
#include "vek_gray_svp.h"
#include "vek_misc.h"
#include "vek_rect.h"
#include "vek_rect_svp.h"
#include "vek_render.h"
#include "vek_render_gradient.h"
#include "vek_render_mask.h"
#include "vek_render_svp.h"
#include "vek_rgb.h"
#include "vek_rgb_svp.h"
#include "vek_rgba.h"
#include "vek_svp.h"
#include "vek_svp_intersect.h"
#include "vek_svp_ops.h"
#include "vek_svp_point.h"
#include "vek_svp_render_aa.h"
#include "vek_svp_vpath.h"
#include "vek_svp_vpath_stroke.h"
#include "vek_svp_wind.h"
#include "vek_vpath.h"
#include "vek_vpath_bpath.h"
#include "vek_vpath_dash.h"
#include "vek_vpath_svp.h"

#endif
