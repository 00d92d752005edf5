/* What every example shares: its output path, its checks and a small PNG
 * writer that needs no library (stored deflate blocks, so the files are not
 * compressed). */
#ifndef EXAMPLE_UTIL_H
#define EXAMPLE_UTIL_H

#include <libvek.h>

/* argv[1] when given, else default_name (in the working directory). */
const char *example_output_path(int argc, char **argv, const char *default_name);

/* Prints "check failed: <message>" and adds 1 to *failures when ok is 0. */
void example_check(int *failures, int ok, const char *fmt, ...)
#if defined(__GNUC__) || defined(__clang__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

/* The area of svp inside the pixel rectangle x0 <= x < x1, y0 <= y < y1, in
 * square pixels, measured by rendering its coverage into a scratch gray
 * buffer: the sum of every pixel's coverage / 255. */
double example_coverage_area(const VekSvp *svp, int x0, int y0, int x1, int y1);
/* The same for the area inside svp under a winding rule. */
double example_rule_area(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1);

/* Writes an 8-bit RGB (channels 3) or RGBA (channels 4, straight alpha)
 * image of width x height pixels whose rows are rowstride bytes apart.
 * Returns 0, or -1 with a message on the standard error stream. */
int example_write_png(const char *path, int width, int height, int channels, const unsigned char *pixels,
                      int rowstride);

/* Writes the picture, prints where and how many checks failed, and returns
 * the exit status of the example: 0 when the picture was written and every
 * check passed. */
int example_finish(const char *path, int width, int height, int channels, const unsigned char *pixels, int rowstride,
                   int failures);

#endif
