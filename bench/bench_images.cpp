// Affine image drawing: a 1024 x 1024 image rotated by 30 degrees and scaled
// by 1.5 about its centre, into a 1024 x 1024 RGB destination.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "libvek.h"

namespace {

constexpr int kSize = 1024;

std::vector<unsigned char> random_bytes(size_t n) {
  std::mt19937 rng(1);
  std::vector<unsigned char> v(n);
  for (auto &b : v) b = static_cast<unsigned char>(rng());
  return v;
}

// Source centre to destination centre, rotated by 30 degrees, scaled by 1.5.
void rotate_scale(double m[6]) {
  double t[6];
  vek_affine_translate(m, -kSize / 2.0, -kSize / 2.0);
  vek_affine_rotate(t, 30);
  vek_affine_multiply(m, m, t);
  vek_affine_scale(t, 1.5, 1.5);
  vek_affine_multiply(m, m, t);
  vek_affine_translate(t, kSize / 2.0, kSize / 2.0);
  vek_affine_multiply(m, m, t);
}

// The RGB and the RGBA variant share their signature; bpp is the source's
// bytes per pixel.
using AffineFn = void (*)(unsigned char *, int, int, int, int, int, const unsigned char *, int, int, int,
                          const double[6], VekFilterLevel, const VekAlphaGamma *);

void draw(benchmark::State &state, AffineFn fn, int bpp) {
  std::vector<unsigned char> src = random_bytes(size_t{kSize} * kSize * bpp), dst(size_t{kSize} * kSize * 3);
  double m[6];
  rotate_scale(m);
  for (auto _ : state) {
    fn(dst.data(), 0, 0, kSize, kSize, kSize * 3, src.data(), kSize, kSize, kSize * bpp, m, VEK_FILTER_NEAREST,
       nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK_CAPTURE(draw, rgb_affine, vek_rgb_affine, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw, rgb_rgba_affine, vek_rgb_rgba_affine, 4)->Unit(benchmark::kMillisecond);

} // namespace
