/* Core records of libvek and its diagnostic entry points.
 *
 * Every geometric record the library exchanges with its callers is declared
 * here: path element codes, points, polylines (VekVpath), cubic Bezier paths
 * (VekBpath), rectangles and sorted vector paths (VekSvp).  All coordinates
 * are doubles with y growing downwards; pixel (x, y) is the unit square from
 * (x, y) to (x + 1, y + 1).
 *
 * Invariants the rest of the library relies on:
 *  - path arrays carry no length: they end with the first element whose code
 *    is VEK_END, whose coordinates carry no meaning;
 *  - a closed subpath (started by VEK_MOVETO) ends on its start point; no
 *    function adds a closing edge;
 *  - rectangles are half-open and empty when x1 <= x0 or y1 <= y0; empty
 *    rectangles are never normalised;
 *  - the segments of a VekSvp are in non-decreasing order of their first
 *    point's y, every segment has at least two points with non-decreasing y,
 *    and bbox.y0 / bbox.y1 are the y of the first / last point.
 *
 * Everything a function returns is a fresh heap block owned by the caller and
 * released with free() or the free function of its family.
 */
#ifndef VEK_MISC_H
#define VEK_MISC_H

#ifdef __cplusplus
#define VEK_BEGIN_DECLS extern "C" {
#define VEK_END_DECLS }
#else
#define VEK_BEGIN_DECLS
#define VEK_END_DECLS
#endif

#if defined(__GNUC__) || defined(__clang__)
#define VEK_API __attribute__((visibility("default")))
#define VEK_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#define VEK_NORETURN __attribute__((noreturn))
#else
#define VEK_API
#define VEK_PRINTF(fmt, first)
#define VEK_NORETURN
#endif

/* The enumerations of the interface are C enumerations; a C caller may store
 * any int in one.  In C++ an enumeration without a fixed underlying type only
 * holds the values its enumerators span, so loading another int from a
 * caller's record or argument would be undefined: there every enumeration of
 * the interface gets int as its underlying type (same size, same values, and
 * every int is a value).  Use as "typedef enum VEK_ENUM_INT { ... } Name;". */
#ifdef __cplusplus
#define VEK_ENUM_INT : int
#else
#define VEK_ENUM_INT
#endif

VEK_BEGIN_DECLS

/* Tag of every path element. */
typedef enum VEK_ENUM_INT {
  VEK_MOVETO = 0,      /* starts a closed subpath */
  VEK_MOVETO_OPEN = 1, /* starts an open subpath */
  VEK_CURVETO = 2,     /* cubic Bezier segment (Bezier paths only) */
  VEK_LINETO = 3,      /* straight segment to the element's point */
  VEK_END = 4          /* terminates the array */
} VekPathCode;

typedef struct {
  double x;
  double y;
} VekPoint;

/* One element of a polyline; an array of them ends with VEK_END. */
typedef struct {
  VekPathCode code;
  double x;
  double y;
} VekVpath;

/* One element of a cubic Bezier path.  (x1, y1) and (x2, y2) are the control
 * points of a VEK_CURVETO; (x3, y3) is the element's end point. */
typedef struct {
  VekPathCode code;
  double x1;
  double y1;
  double x2;
  double y2;
  double x3;
  double y3;
} VekBpath;

/* Half-open rectangles: left, top, right, bottom. */
typedef struct {
  double x0, y0, x1, y1;
} VekDRect;

typedef struct {
  int x0, y0, x1, y1;
} VekIRect;

/* One y-monotone polyline of a sorted vector path.  dir is 1 when the source
 * edges ran downwards through points in stored order, 0 when they ran upwards
 * and were reversed: crossing the segment from left to right raises the
 * winding number by 1 when dir is 1 and lowers it by 1 when dir is 0. */
typedef struct {
  int n_points;
  int dir;
  VekDRect bbox;
  VekPoint *points;
} VekSvpSeg;

/* A sorted vector path: a header of one int followed by n_segs segments in
 * the same heap block (the block may have room for more). */
typedef struct {
  int n_segs;
  VekSvpSeg segs[1];
} VekSvp;

/* Formats the message to the standard error stream and exits with status 1. */
VEK_API void vek_die(const char *fmt, ...) VEK_PRINTF(1, 2) VEK_NORETURN;

/* Formats the message to the standard error stream and returns. */
VEK_API void vek_warn(const char *fmt, ...) VEK_PRINTF(1, 2);

/* Debugging print of the legacy uncrossing code: standard error, returns. */
VEK_API void vek_dprint(const char *fmt, ...) VEK_PRINTF(1, 2);

VEK_END_DECLS

#endif
