/* A program built against an installed libvek. */
#include <libvek.h>
#include <stdio.h>
#include <string.h>

/* Formats a 2 by 3 scale matrix and compares its text and the library's version string with fixed
   values, exiting with 1 on a mismatch. */
int main(void) {
  double m[6];
  char text[128];
  vek_affine_scale(m, 2, 3);
  vek_affine_to_string(text, m);
  if (strcmp(text, "2 3 scale") != 0 || strcmp(libvek_version, "2.3.17") != 0) {
    /* One condition covers both comparisons, so both strings are printed to show which one
       differed. */
    fprintf(stderr, "unexpected: '%s' '%s'\n", text, libvek_version);
    return 1;
  }
  printf("libvek %s: %s\n", libvek_version, text);
  return 0;
}
