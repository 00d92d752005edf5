// Curves and dashing: Bezier flattening (adaptive and fixed depth), dashing,
// and outline extraction from SVPs made from paths or by hand.
//
// Invariants checked:
//  - flattening writes only MOVETO, MOVETO_OPEN and LINETO elements, and the
//    fixed-depth form exactly 2^level points ending on the end point;
//  - dashing writes only path starts and LINETOs, at most its bound of
//    points, and keeps them within the bounding box of a finite path;
//  - an outline holds every segment whole in its source direction: its
//    LINETO edges are exactly the segments' pieces, each once, where a piece
//    may start from a point equal within 1e-6 to its own start (the end of
//    the segment before it in the contour); the indexed search and the plain
//    scan give the same bits.
#include <map>
#include <utility>

#include "fuzz_util.h"
#include "vek_misc_private.h"
#include "vek_vpath_svp_private.h"

namespace {

bool is_path_code(int code) { return code == VEK_MOVETO || code == VEK_MOVETO_OPEN || code == VEK_LINETO; }

void fuzz_flatten(fuzz::Reader &r) {
  std::vector<VekBpath> bez = r.bpath();
  double flatness = r.size_value();
  fuzz::show("flatness", flatness);
  VekVpath *v = vek_bez_path_to_vec(bez.data(), flatness);
  for (int i = 0; v[i].code != VEK_END; i++) FUZZ_CHECK(is_path_code(v[i].code), "element %d code %d", i, v[i].code);
  std::free(v);

  int level = r.range(-2, 10);
  double c[8];
  for (double &x : c) x = r.real();
  std::vector<VekPoint> pts(level > 0 ? 1u << level : 1u);
  VekPoint *end = vek_bezier_to_vec(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], pts.data(), level);
  FUZZ_CHECK(end == pts.data() + pts.size(), "level %d wrote %td points", level, end - pts.data());
  FUZZ_CHECK(std::memcmp(&end[-1].x, &c[6], sizeof(double)) == 0 && std::memcmp(&end[-1].y, &c[7], sizeof(double)) == 0,
             "last point is not the end point");
}

void fuzz_dash(fuzz::Reader &r) {
  std::vector<VekVpath> path = r.vpath();
  fuzz::show("path", path);
  std::vector<double> lengths(r.range(0, 6) + 1);
  for (double &l : lengths) l = r.size_value();
  VekVpathDash dash = {r.u8() < 192 ? r.size_value() : r.real(), r.range(-1, static_cast<int>(lengths.size())),
                       lengths.data()};
  VekVpath *out = vek_vpath_dash(path.data(), &dash);
  int n = fuzz::path_length(out);
  FUZZ_CHECK(n <= (1 << 22) || n == fuzz::path_length(path.data()), "%d points", n);
  VekDRect box;
  vek_vpath_bbox_drect(path.data(), &box);
  bool finite = fuzz::path_within(path, 1e150);
  auto in_input = [&](int code) {
    for (const VekVpath &e : path)
      if (e.code == code) return true;
    return false;
  };
  for (int i = 0; i < n; i++) {
    // Unknown codes only come from subpaths copied whole.
    FUZZ_CHECK(is_path_code(out[i].code) || in_input(out[i].code), "element %d code %d", i, out[i].code);
    if (!finite || box.x1 < box.x0) continue;
    double tx = 1e-9 * (box.x1 - box.x0) + 1e-300, ty = 1e-9 * (box.y1 - box.y0) + 1e-300;
    FUZZ_CHECK(out[i].x >= box.x0 - tx && out[i].x <= box.x1 + tx && out[i].y >= box.y0 - ty && out[i].y <= box.y1 + ty,
               "element %d (%g, %g) outside the path's box", i, out[i].x, out[i].y);
  }
  std::free(out);
}

// A hand-made SVP: segments of one to six points, in any order, any dir.
VekSvp *hand_made_svp(fuzz::Reader &r) {
  VekSvp *svp = vek_svp_new(1);
  int cap = 1;
  int n_segs = r.range(0, 24);
  uint8_t style = r.u8();
  for (int i = 0; i < n_segs && !r.empty(); i++) {
    int n = r.range(1, 6);
    VekPoint *pts = static_cast<VekPoint *>(std::malloc(n * sizeof(VekPoint)));
    for (int k = 0; k < n; k++) pts[k] = r.point(style);
    int dir = r.u8() & 1;
    if (fuzz::showing()) {
      std::fprintf(stderr, "segment %d dir %d:", i, dir);
      for (int k = 0; k < n; k++) std::fprintf(stderr, " (%.17g %.17g)", pts[k].x, pts[k].y);
      std::fprintf(stderr, "\n");
    }
    vek_svp_add_segment(&svp, &cap, nullptr, n, dir, pts, nullptr);
  }
  return svp;
}

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The tolerance equality of outline extraction, current point a against an
// end point b, in the library's order (the rounding of a +- 1e-6 makes it
// asymmetric).
bool equal_within(VekPoint a, VekPoint b) {
  return !(a.y - 1e-6 > b.y) && !(b.y > a.y + 1e-6) && !(a.x - 1e-6 > b.x) && !(b.x > a.x + 1e-6);
}

void check_outline(const VekSvp *svp) {
  VekVpath *out = vek_vpath_from_svp(svp);
  VekVpath *ref = vek_vpath_from_svp_scan(svp);
  int n = fuzz::path_length(out);
  FUZZ_CHECK(n == fuzz::path_length(ref), "index and scan differ in length");
  for (int i = 0; i < n; i++)
    FUZZ_CHECK(out[i].code == ref[i].code && same(out[i].x, ref[i].x) && same(out[i].y, ref[i].y),
               "index and scan differ at element %d", i);
  std::free(ref);

  // Pieces in source direction, keyed by the bits of their end point.
  std::multimap<std::pair<uint64_t, uint64_t>, VekPoint> pieces;
  auto key = [](VekPoint p) {
    std::pair<uint64_t, uint64_t> k;
    std::memcpy(&k.first, &p.x, 8);
    std::memcpy(&k.second, &p.y, 8);
    return k;
  };
  bool finite = true;
  for (int i = 0; i < svp->n_segs; i++) {
    const VekSvpSeg &s = svp->segs[i];
    for (int j = 0; j < s.n_points; j++)
      finite = finite && std::isfinite(s.points[j].x) && std::isfinite(s.points[j].y);
    for (int j = 0; j + 1 < s.n_points; j++) {
      VekPoint a = s.points[s.dir ? j : s.n_points - 1 - j], b = s.points[s.dir ? j + 1 : s.n_points - 2 - j];
      pieces.insert({key(b), a});
    }
  }
  for (int i = 0; i < n; i++)
    FUZZ_CHECK(out[i].code == (i == 0 ? VEK_MOVETO : out[i].code) && is_path_code(out[i].code), "element %d", i);
  if (finite) {
    // Edges ending on one point, matched to the pieces ending there whose
    // start equals the edge's within the tolerance (exactly, or as the end of
    // the segment before it): a perfect matching must exist.  Groups are
    // small; Kuhn's augmenting paths find it.
    std::map<std::pair<uint64_t, uint64_t>, std::vector<VekPoint>> edges;
    int n_edges = 0;
    for (int i = 1; i < n; i++)
      if (out[i].code == VEK_LINETO) {
        edges[key({out[i].x, out[i].y})].push_back({out[i - 1].x, out[i - 1].y});
        n_edges++;
      }
    FUZZ_CHECK(n_edges == static_cast<int>(pieces.size()), "%d edges for %zu pieces", n_edges, pieces.size());
    for (const auto &group : edges) {
      const std::vector<VekPoint> &starts = group.second;
      auto range = pieces.equal_range(group.first);
      std::vector<VekPoint> cand;
      for (auto it = range.first; it != range.second; ++it) cand.push_back(it->second);
      std::vector<int> owner(cand.size(), -1);
      std::vector<char> seen;
      auto augment = [&](auto &self, int e) -> bool {
        for (size_t c = 0; c < cand.size(); c++) {
          if (seen[c] || !equal_within(starts[e], cand[c])) continue;
          seen[c] = 1;
          if (owner[c] < 0 || self(self, owner[c])) {
            owner[c] = e;
            return true;
          }
        }
        return false;
      };
      for (size_t e = 0; e < starts.size(); e++) {
        seen.assign(cand.size(), 0);
        FUZZ_CHECK(augment(augment, static_cast<int>(e)), "an edge from (%.17g, %.17g) is no piece of a segment",
                   starts[e].x, starts[e].y);
      }
    }
  }
  std::free(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Reader r(data, size);
  switch (r.u8() % 4) {
  case 0:
    fuzz_flatten(r);
    break;
  case 1:
    fuzz_dash(r);
    break;
  case 2: {
    std::vector<VekVpath> path = r.closed_vpath();
    fuzz::show("path", path);
    VekSvp *svp = fuzz::checked_svp_from_vpath(path);
    check_outline(svp);
    vek_svp_free(svp);
    break;
  }
  default: {
    VekSvp *svp = hand_made_svp(r);
    check_outline(svp);
    vek_svp_free(svp);
    break;
  }
  }
  return 0;
}
