// Inputs shared by the benchmark programs.
#ifndef VEK_BENCH_UTIL_H
#define VEK_BENCH_UTIL_H

#include <cmath>
#include <random>
#include <vector>

#include "libvek.h"

// An open random walk of n segments from (500, 500), with steps of 1 to 10
// units in any direction; the same walk for the same n on every run.
inline std::vector<VekVpath> bench_random_walk(int n) {
  constexpr double kPi = 3.141592653589793;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<VekVpath> p = {{VEK_MOVETO_OPEN, 500, 500}};
  for (int i = 0; i < n; i++) {
    double step = 1 + 9 * unit(rng), a = 2 * kPi * unit(rng);
    p.push_back({VEK_LINETO, p.back().x + step * std::cos(a), p.back().y + step * std::sin(a)});
  }
  p.push_back({VEK_END, 0, 0});
  return p;
}

#endif
