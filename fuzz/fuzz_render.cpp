// Render pipeline configurations: destinations of 1 to 16 channels (and
// refused counts), depths 8 and 16 (and others), every alpha layout (and
// values naming none), a clear, a global opacity, a solid colour or a linear
// or radial gradient with hostile stops and matrices, and any number of SVP
// and buffer masks.
//
// Invariants checked: the render writes only inside its rectangle of the
// destination (guard bytes, and the padding at the end of each row, keep
// their values); a refused configuration writes nothing.
#include <algorithm>

#include "fuzz_util.h"

namespace {

void add_stops(fuzz::Reader &r, std::vector<VekGradientStop> &stops) {
  int n = r.range(0, 5);
  double offset = 0;
  for (int i = 0; i < n; i++) {
    VekGradientStop s;
    offset = r.u8() < 200 ? std::min(1.0, offset + r.u8() / 255.0) : r.real();
    s.offset = offset;
    for (uint16_t &c : s.color) c = static_cast<uint16_t>(r.u32());
    stops.push_back(s);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::Reader r(data, size);
  int n_chan = r.u8() < 240 ? r.range(1, 16) : r.any_int();
  static const int depths[] = {8, 16, 8, 16, 1, 4, 0, 17};
  int depth = depths[r.u8() % 8];
  VekAlphaType alpha = r.enumeration<VekAlphaType>(3);
  int x0 = r.range(-20, 20), y0 = r.range(-20, 20);
  int width = r.range(-1, 48), height = r.range(-1, 24);
  int pad = r.range(0, 7);
  // The destination rectangle's pixels, as the pipeline lays them out.
  long long samples = (n_chan >= 1 && n_chan <= 16 ? n_chan : 1) + (alpha == VEK_ALPHA_NONE ? 0 : 1);
  long long bytes = samples * (depth == 8 ? 1 : 2);
  long long stride = bytes * std::max(width, 0) + pad;
  fuzz::Guarded dest(static_cast<size_t>(stride * std::max(height, 0)), 0x77);
  std::vector<uint8_t> before(dest.data(), dest.data() + dest.size());

  VekAlphaGamma *ag = r.u8() < 32 ? vek_alphagamma_new(fuzz::gamma(r)) : nullptr;
  VekRender *render =
      vek_render_new(x0, y0, x0 + width, y0 + height, dest.data(), static_cast<int>(stride), n_chan, depth, alpha, ag);
  std::vector<std::vector<VekVpath>> paths;
  std::vector<std::vector<uint8_t>> masks;
  std::vector<VekSvp *> svps;
  if (render) {
    // A clear at another depth than 8 and 16 is a fatal state by design.
    if ((depth == 8 || depth == 16) && r.u8() < 128) {
      uint16_t clear[VEK_RENDER_MAX_CHANNELS + 1];
      for (uint16_t &c : clear) c = static_cast<uint16_t>(r.u32());
      vek_render_clear(render, clear);
    }
    if (r.u8() < 64) vek_render_mask_solid(render, r.u8() < 128 ? r.u32() & 0x1ffff : r.u32());
    std::vector<VekGradientStop> stops;
    switch (r.u8() % 4) {
    case 0: {
      uint16_t color[VEK_RENDER_MAX_CHANNELS + 1];
      for (uint16_t &c : color) c = static_cast<uint16_t>(r.u32());
      vek_render_image_solid(render, color);
      break;
    }
    case 1: {
      add_stops(r, stops);
      VekLinearGradient g = {
          r.real(),    r.real(), r.real(), r.enumeration<VekGradientSpread>(3), static_cast<int>(stops.size()),
          stops.data()};
      vek_render_gradient_linear(render, &g);
      break;
    }
    case 2: {
      add_stops(r, stops);
      VekRadialGradient g;
      r.matrix(g.affine);
      g.fx = r.u8() < 200 ? (r.u8() - 128) / 160.0 : r.real();
      g.fy = r.u8() < 200 ? (r.u8() - 128) / 160.0 : r.real();
      g.n_stops = static_cast<int>(stops.size());
      g.stops = stops.data();
      vek_render_gradient_radial(render, &g);
      break;
    }
    default: // no image source
      break;
    }
    int n_masks = r.range(0, 3);
    for (int i = 0; i < n_masks; i++) {
      if (r.u8() & 1) {
        paths.push_back(r.closed_vpath(3, 10));
        if (!fuzz::path_within(paths.back(), INFINITY)) continue;
        svps.push_back(vek_svp_from_vpath(paths.back().data()));
        vek_render_svp(render, svps.back());
      } else {
        int mx0 = x0 + r.range(-8, 8), my0 = y0 + r.range(-8, 8), mw = r.range(0, 40), mh = r.range(0, 20);
        int mstride = mw + r.range(0, 3);
        masks.emplace_back(static_cast<size_t>(mstride) * mh + 1);
        for (uint8_t &m : masks.back()) m = r.u8();
        vek_render_mask(render, mx0, my0, mx0 + mw, my0 + mh, masks.back().data(), mstride);
      }
    }
    // Without an image source (none given, or a gradient refused) invoke
    // warns and leaves the render to the caller.
    bool has_image = render->image_source != nullptr;
    vek_render_invoke(render);
    if (!has_image) vek_render_free(render);
  }
  vek_alphagamma_free(ag);
  for (VekSvp *s : svps) vek_svp_free(s);

  dest.check("vek_render_invoke");
  for (long long y = 0; y < std::max(height, 0); y++)
    for (long long i = stride - pad; i < stride; i++)
      FUZZ_CHECK(dest.data()[y * stride + i] == 0x77, "row %lld padding written", y);
  if (!render)
    FUZZ_CHECK(std::equal(before.begin(), before.end(), dest.data()), "a refused render wrote its destination");
  return 0;
}
