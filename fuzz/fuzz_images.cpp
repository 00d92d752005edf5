// Images and microtiles: the affine image painters (RGB, RGBA, alpha,
// bitmap and pixel buffer sources) under hostile matrices and sizes, and
// microtile arrays from rectangles, lines, paths and SVPs with their unions
// and rectangle lists.
//
// Invariants checked: painters write inside the destination rectangle only
// (guard bytes, row padding) and a refused pixel buffer writes nothing;
// every tile box is empty (0) or has 0 <= x0 <= x1 <= 32, 0 <= y0 <= y1 <= 32;
// rectangle lists hold rectangles within the array's pixels, none reversed
// and none empty in both directions.
#include <algorithm>

#include "fuzz_util.h"

namespace {

void fuzz_affine(fuzz::Reader &r) {
  int width = r.range(0, 40), height = r.range(0, 24), pad = r.range(0, 5);
  int x0 = r.range(-10, 10), y0 = r.range(-10, 10);
  int stride = 3 * width + pad;
  fuzz::Guarded dst(static_cast<size_t>(stride) * height, 0x11);
  std::vector<uint8_t> before(dst.data(), dst.data() + dst.size());
  int sw = r.range(0, 12), sh = r.range(0, 12), spad = r.range(0, 3);
  uint8_t kind = r.u8() % 5;
  int bpp = kind == 0 ? 3 : kind == 1 ? 4 : 1;
  int sstride = kind == 3 ? (sw + 7) / 8 + spad : bpp * sw + spad;
  std::vector<uint8_t> src(static_cast<size_t>(sstride) * sh + 1);
  for (uint8_t &b : src) b = r.u8();
  double m[6];
  r.matrix(m);
  VekFilterLevel level = r.enumeration<VekFilterLevel>(4);
  VekAlphaGamma *ag = r.u8() < 32 ? vek_alphagamma_new(fuzz::gamma(r)) : nullptr;
  uint32_t color = r.u32();
  bool refused = false;
  switch (kind) {
  case 0:
    vek_rgb_affine(dst.data(), x0, y0, x0 + width, y0 + height, stride, src.data(), sw, sh, sstride, m, level, ag);
    break;
  case 1:
    vek_rgb_rgba_affine(dst.data(), x0, y0, x0 + width, y0 + height, stride, src.data(), sw, sh, sstride, m, level, ag);
    break;
  case 2:
    vek_rgb_a_affine(dst.data(), x0, y0, x0 + width, y0 + height, stride, src.data(), sw, sh, sstride, color, m, level,
                     ag);
    break;
  case 3:
    vek_rgb_bitmap_affine(dst.data(), x0, y0, x0 + width, y0 + height, stride, src.data(), sw, sh, sstride, color, m,
                          level, ag);
    break;
  default: {
    // A pixel buffer record as a C caller may fill it: any format, channel
    // count, alpha flag and sample size.
    bool rgba = r.u8() & 1;
    std::vector<uint8_t> px(static_cast<size_t>((rgba ? 4 : 3) * sw + spad) * sh + 1);
    for (uint8_t &b : px) b = r.u8();
    VekPixBuf *pb = rgba ? vek_pixbuf_new_const_rgba(px.data(), sw, sh, (rgba ? 4 : 3) * sw + spad)
                         : vek_pixbuf_new_const_rgb(px.data(), sw, sh, 3 * sw + spad);
    if (r.u8() < 64) {
      pb->format = r.enumeration<VekPixFormat>(1);
      pb->n_channels = r.u8() < 128 ? r.range(0, 5) : pb->n_channels;
      pb->bits_per_sample = r.u8() < 128 ? (r.u8() & 1 ? 16 : 8) : pb->bits_per_sample;
    }
    refused = pb->format != VEK_PIX_RGB || pb->bits_per_sample != 8 || pb->n_channels != (pb->has_alpha ? 4 : 3);
    vek_rgb_pixbuf_affine(dst.data(), x0, y0, x0 + width, y0 + height, stride, pb, m, level, ag);
    vek_pixbuf_free(pb);
    break;
  }
  }
  vek_alphagamma_free(ag);
  dst.check("affine painter");
  for (int y = 0; y < height; y++)
    for (int i = 3 * width; i < stride; i++)
      FUZZ_CHECK(dst.data()[static_cast<size_t>(y) * stride + i] == 0x11, "row %d padding written", y);
  if (refused) FUZZ_CHECK(std::equal(before.begin(), before.end(), dst.data()), "a refused buffer was painted");
}

void check_uta(const VekUta *uta, const char *what) {
  if (!uta) return;
  FUZZ_CHECK(uta->width >= 0 && uta->height >= 0, "%s: %d x %d tiles", what, uta->width, uta->height);
  for (long long i = 0; i < static_cast<long long>(uta->width) * uta->height; i++) {
    VekUtaBbox b = uta->tiles[i];
    if (!b) continue;
    int bx0 = VEK_UTA_BBOX_X0(b), by0 = VEK_UTA_BBOX_Y0(b), bx1 = VEK_UTA_BBOX_X1(b), by1 = VEK_UTA_BBOX_Y1(b);
    FUZZ_CHECK(bx0 <= bx1 && bx1 <= 32 && by0 <= by1 && by1 <= 32, "%s: tile %lld box %d %d %d %d", what, i, bx0, by0,
               bx1, by1);
  }
  int max_w = 1 + static_cast<int>(uta->x0 & 0xff), max_h = 1 + static_cast<int>(uta->y0 & 0xff);
  int n = -1;
  VekIRect *rects = vek_rect_list_from_uta(uta, max_w, max_h, &n);
  FUZZ_CHECK(n >= 0, "%s: %d rectangles", what, n);
  long long px0 = static_cast<long long>(uta->x0) * 32, py0 = static_cast<long long>(uta->y0) * 32;
  for (int i = 0; i < n; i++) {
    const VekIRect &q = rects[i];
    // A box empty in one direction (a vertical or horizontal line) is kept;
    // at the ends of the int range the edges saturate and may meet.
    bool saturated = q.x1 == INT_MAX || q.y1 == INT_MAX || q.x0 == INT_MIN || q.y0 == INT_MIN;
    FUZZ_CHECK(q.x0 <= q.x1 && q.y0 <= q.y1 && (q.x0 < q.x1 || q.y0 < q.y1 || saturated), "%s: rectangle %d empty",
               what, i);
    FUZZ_CHECK(q.x0 >= px0 && q.x1 <= px0 + 32LL * uta->width && q.y0 >= py0 && q.y1 <= py0 + 32LL * uta->height,
               "%s: rectangle %d outside the tiles", what, i);
  }
  std::free(rects);
}

void fuzz_uta(fuzz::Reader &r) {
  std::vector<VekVpath> path = r.closed_vpath(4, 12);
  fuzz::show("path", path);
  VekUta *a = vek_uta_from_vpath(path.data());
  check_uta(a, "vek_uta_from_vpath");
  VekSvp *svp = fuzz::checked_svp_from_vpath(path);
  VekUta *b = fuzz::path_within(path, INFINITY) ? vek_uta_from_svp(svp) : nullptr;
  check_uta(b, "vek_uta_from_svp");
  VekIRect box = {r.range(-100, 100), r.range(-100, 100), r.range(-100, 200), r.range(-100, 200)};
  if (r.u8() >= 240) box = {r.any_int(), r.any_int(), r.any_int(), r.any_int()};
  // An explicit rectangle gets the array it names: keep it within 2^22 tiles.
  long long tw = (static_cast<long long>(box.x1) - box.x0) / 32 + 2,
            th = (static_cast<long long>(box.y1) - box.y0) / 32 + 2;
  if (tw * th > (1 << 22)) box = {0, 0, 64, 64};
  VekUta *c = vek_uta_from_irect(&box);
  check_uta(c, "vek_uta_from_irect");
  if (c) {
    std::vector<int> winding(static_cast<size_t>(c->width) * c->height + 1);
    for (int i = 0; i < 4; i++)
      vek_uta_add_line(c, r.real(), r.real(), r.real(), r.real(), r.u8() & 1 ? winding.data() : nullptr, c->width);
    check_uta(c, "vek_uta_add_line");
  }
  // A union spans both arrays' tiles: keep it within 2^22 tiles too.
  auto span = [](int lo0, int n0, int lo1, int n1) {
    return std::max<long long>(lo0 + 1LL * n0, lo1 + 1LL * n1) - std::min(lo0, lo1);
  };
  if (a && c && span(a->x0, a->width, c->x0, c->width) * span(a->y0, a->height, c->y0, c->height) <= (1 << 22)) {
    VekUta *u = vek_uta_union(a, c);
    check_uta(u, "vek_uta_union");
    vek_uta_free(u);
  }
  vek_uta_free(a);
  vek_uta_free(b);
  vek_uta_free(c);
  vek_svp_free(svp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Reader r(data, size);
  if (r.u8() & 1)
    fuzz_affine(r);
  else
    fuzz_uta(r);
  return 0;
}
