// The libvek demo: prints the library version and a few matrices as text.
#include <cstdio>

#include "libvek.h"

int main() {
  std::printf("libvek %s\n", libvek_version);
  double m[6], r[6], t[6];
  char text[128];
  vek_affine_rotate(r, 30);
  vek_affine_translate(t, 10, 20);
  vek_affine_multiply(m, r, t);
  const double *matrices[] = {r, t, m};
  const char *names[] = {"rotate 30", "translate 10 20", "rotate then translate"};
  for (int i = 0; i < 3; i++) {
    vek_affine_to_string(text, matrices[i]);
    std::printf("%-22s %s\n", names[i], text);
  }
  return 0;
}
