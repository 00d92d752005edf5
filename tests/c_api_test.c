/* Compiled as C99 under -pedantic: the public headers are C, and a C program
 * links and calls the shared library. */
#include "libvek.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Calls the public API from plain C: version data, the text form of a matrix, path building with
   its bounding box, and conversion to an SVP. Each check adds to one shared failure count instead
   of stopping, so a single run reports every mismatch, and main turns the count into the exit
   status. */
static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    failures++;
  }
}

int main(void) {
  double m[6];
  char text[95]; /* the longest matrix text has 94 characters */
  VekVpath *path = NULL;
  int n = 0, cap = 0;
  VekSvp *svp;
  VekDRect box;

  check(strcmp(libvek_version, "2.3.17") == 0, "version string");
  check(libvek_major_version == 2 && libvek_minor_version == 3 && libvek_micro_version == 17, "version numbers");
  libvek_preinit();
  libvek_postinit();

  vek_affine_translate(m, 10, 20);
  vek_affine_to_string(text, m);
  check(strcmp(text, "10 20 translate") == 0, "affine text");

  /* The path starts as NULL with count and capacity 0, and each call takes the addresses of all
     three, so the array may move as it grows; read path afresh after each call. */
  vek_vpath_add_point(&path, &n, &cap, VEK_MOVETO, 0, 0);
  vek_vpath_add_point(&path, &n, &cap, VEK_LINETO, 0, 10);
  vek_vpath_add_point(&path, &n, &cap, VEK_LINETO, 10, 10);
  vek_vpath_add_point(&path, &n, &cap, VEK_LINETO, 0, 0);
  /* The end element is what readers of a path stop at, so it must be added before path is passed
     on. */
  vek_vpath_add_point(&path, &n, &cap, VEK_END, 0, 0);
  vek_vpath_bbox_drect(path, &box);
  /* Exact comparison works here because small whole numbers such as 0 and 10 are held exactly in a
     double. */
  check(box.x0 == 0 && box.y0 == 0 && box.x1 == 10 && box.y1 == 10, "bounding box");

  svp = vek_svp_from_vpath(path);
  /* In y the outline runs from 0 to 10, stays level along y = 10, then returns to 0: one run in
     each direction, hence two segments. */
  check(svp->n_segs == 2, "svp from triangle");
  vek_svp_free(svp);
  free(path);

  if (failures) return 1;
  printf("C API: all checks passed\n");
  return 0;
}
