/* The examples' shared helpers.  The PNG writer emits the smallest valid
 * file layout: signature, IHDR, one IDAT holding a zlib stream of stored
 * (uncompressed) deflate blocks, IEND.  Every row is prefixed with filter
 * type 0. */
#include "example_util.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const char *example_output_path(int argc, char **argv, const char *default_name) {
  return argc > 1 ? argv[1] : default_name;
}

void example_check(int *failures, int ok, const char *fmt, ...) {
  va_list ap;
  if (ok) return;
  fputs("check failed: ", stderr);
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  fputc('\n', stderr);
  ++*failures;
}

/* The coverage of svp summed over the rectangle, plain or under rule. */
static double gray_area(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1, int with_rule) {
  int width = x1 - x0, height = y1 - y0, i;
  unsigned char *gray = malloc((size_t)width * height);
  double sum = 0;
  if (!gray) return -1;
  if (with_rule)
    vek_gray_svp_aa_rule(svp, rule, x0, y0, x1, y1, gray, width);
  else
    vek_gray_svp_aa(svp, x0, y0, x1, y1, gray, width);
  for (i = 0; i < width * height; i++) sum += gray[i];
  free(gray);
  return sum / 255;
}

double example_coverage_area(const VekSvp *svp, int x0, int y0, int x1, int y1) {
  return gray_area(svp, VEK_WIND_RULE_NONZERO, x0, y0, x1, y1, 0);
}

double example_rule_area(const VekSvp *svp, VekWindRule rule, int x0, int y0, int x1, int y1) {
  return gray_area(svp, rule, x0, y0, x1, y1, 1);
}

/* CRC-32 of PNG chunks (polynomial 0xedb88320, reflected), bit by bit: the
 * files are small and the examples favour plainness over speed. */
static uint32_t crc32_update(uint32_t crc, const unsigned char *data, size_t n) {
  size_t i;
  int k;
  crc = ~crc;
  for (i = 0; i < n; i++) {
    crc ^= data[i];
    for (k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

/* Adler-32 of the zlib stream's uncompressed data. */
static uint32_t adler32(const unsigned char *data, size_t n) {
  uint32_t a = 1, b = 0;
  size_t i;
  for (i = 0; i < n; i++) {
    a = (a + data[i]) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

static void put_be32(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)(v >> 24);
  p[1] = (unsigned char)(v >> 16);
  p[2] = (unsigned char)(v >> 8);
  p[3] = (unsigned char)v;
}

/* Writes one chunk: length, type, data, CRC of type and data. */
static int write_chunk(FILE *f, const char type[4], const unsigned char *data, size_t n) {
  unsigned char word[4];
  uint32_t crc = crc32_update(0, (const unsigned char *)type, 4);
  crc = crc32_update(crc, data, n);
  put_be32(word, (uint32_t)n);
  if (fwrite(word, 1, 4, f) != 4 || fwrite(type, 1, 4, f) != 4) return -1;
  if (n > 0 && fwrite(data, 1, n, f) != n) return -1;
  put_be32(word, crc);
  return fwrite(word, 1, 4, f) == 4 ? 0 : -1;
}

int example_write_png(const char *path, int width, int height, int channels, const unsigned char *pixels,
                      int rowstride) {
  /* A stored deflate block carries at most 65535 bytes after its 5-byte
   * header (final flag, LEN, one's complement NLEN, both little-endian). */
  enum { kMaxStored = 65535 };
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  size_t row_bytes, raw_size, n_blocks, zsize, i, pos, done;
  unsigned char *raw, *z, header[13];
  FILE *f;
  int y, ok;

  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
    fprintf(stderr, "example_write_png: bad image %d x %d x %d\n", width, height, channels);
    return -1;
  }
  row_bytes = (size_t)width * channels + 1;
  raw_size = row_bytes * height;
  raw = malloc(raw_size);
  n_blocks = (raw_size + kMaxStored - 1) / kMaxStored;
  zsize = 2 + raw_size + 5 * n_blocks + 4;
  z = malloc(zsize);
  if (!raw || !z) {
    fprintf(stderr, "example_write_png: out of memory\n");
    free(raw);
    free(z);
    return -1;
  }
  for (y = 0; y < height; y++) {
    raw[y * row_bytes] = 0;
    memcpy(raw + y * row_bytes + 1, pixels + (size_t)y * rowstride, row_bytes - 1);
  }
  z[0] = 0x78; /* deflate, 32 KiB window */
  z[1] = 0x01; /* no dictionary, check bits making 0x7801 a multiple of 31 */
  pos = 2;
  for (done = 0, i = 0; i < n_blocks; i++) {
    size_t n = raw_size - done < kMaxStored ? raw_size - done : kMaxStored;
    z[pos] = i + 1 == n_blocks ? 1 : 0;
    z[pos + 1] = (unsigned char)n;
    z[pos + 2] = (unsigned char)(n >> 8);
    z[pos + 3] = (unsigned char)~n;
    z[pos + 4] = (unsigned char)(~n >> 8);
    memcpy(z + pos + 5, raw + done, n);
    pos += 5 + n;
    done += n;
  }
  put_be32(z + pos, adler32(raw, raw_size));

  put_be32(header, (uint32_t)width);
  put_be32(header + 4, (uint32_t)height);
  header[8] = 8;                            /* bits per sample */
  header[9] = channels == 4 ? 6 : 2;        /* colour type: RGBA or RGB */
  header[10] = header[11] = header[12] = 0; /* deflate, filter set 0, no interlace */

  f = fopen(path, "wb");
  ok = f != NULL && fwrite(signature, 1, 8, f) == 8 && write_chunk(f, "IHDR", header, 13) == 0 &&
       write_chunk(f, "IDAT", z, zsize) == 0 && write_chunk(f, "IEND", NULL, 0) == 0;
  if (f && fclose(f) != 0) ok = 0;
  if (!ok) fprintf(stderr, "example_write_png: cannot write %s\n", path);
  free(raw);
  free(z);
  return ok ? 0 : -1;
}

int example_finish(const char *path, int width, int height, int channels, const unsigned char *pixels, int rowstride,
                   int failures) {
  if (example_write_png(path, width, height, channels, pixels, rowstride) != 0) return 1;
  printf("wrote %s\n", path);
  if (failures) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  return 0;
}
