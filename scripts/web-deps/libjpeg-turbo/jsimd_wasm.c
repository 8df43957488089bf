/*
 * The web build's vector routines for libjpeg-turbo, in place of jsimd_none.c:
 * the decoder's YCbCr to RGB conversion, its 2x2 upsampling and its accurate
 * integer inverse DCT in WebAssembly's vector instructions. Each computes
 * exactly what the C routine it replaces computes (jdcolext.c, jdsample.c,
 * jidctint.c), with the same constants and roundings in the same widths of
 * integer (or, for the colour conversion, ones shown equal below), so every
 * sample is the same, whatever the data. Everything else, the encoder
 * included, stays in C.
 *
 * JSIMD_FORCENONE=1 in the environment (read whenever a decoder is set up)
 * keeps every routine in C, as libjpeg-turbo's own builds do; the tests use it
 * to compare both.
 */

#define JPEG_INTERNALS
#include "jinclude.h"
#include "jpeglib.h"
#include "jsimd.h"
#include "jdct.h"
#include "jsimddct.h"

#include <stdlib.h>
#include <string.h>
#include <wasm_simd128.h>

#if BITS_IN_JSAMPLE != 8 || DCTSIZE != 8
#error "the vector routines are for 8-bit samples and 8x8 blocks"
#endif

LOCAL(int)
vector_routines(void)
{
  const char *forced = getenv("JSIMD_FORCENONE");
  return !(forced && strcmp(forced, "1") == 0);
}

/* --- YCbCr to RGB --------------------------------------------------------- */

/* jdcolor.c's table entries, computed: R = Y + ((FIX(1.40200) * Cr' + ONE_HALF)
 * >> 16), B = Y + ((FIX(1.77200) * Cb' + ONE_HALF) >> 16), G = Y +
 * ((-FIX(0.34414) * Cb' - FIX(0.71414) * Cr' + ONE_HALF) >> 16), with Cb' and
 * Cr' the samples less 128, each sum limited to 0..255. For every Cb' and Cr'
 * in -128..127, (91881 x + 32768) >> 16 equals (22971 * 2x + 16384) >> 15,
 * the rounding Q15 product, and (116130 x + 32768) >> 16 equals
 * (29033 * 2x + 16384) >> 15; G's constants are even, so halving them and the
 * shift changes nothing. */
#define R_FROM_CR  22971
#define B_FROM_CB  29033
#define G_FROM_CB  (-11277)
#define G_FROM_CR  (-23401)

/* The R, G and B of 16 pixels. */
LOCAL(void)
ycc_to_rgb16(const JSAMPLE *y_in, const JSAMPLE *cb_in, const JSAMPLE *cr_in,
             v128_t *r, v128_t *g, v128_t *b)
{
  const v128_t y = wasm_v128_load(y_in);
  const v128_t cb = wasm_v128_load(cb_in);
  const v128_t cr = wasm_v128_load(cr_in);
  const v128_t center = wasm_i16x8_splat(128);
  const v128_t g_factors = wasm_i16x8_make(G_FROM_CB, G_FROM_CR, G_FROM_CB, G_FROM_CR,
                                            G_FROM_CB, G_FROM_CR, G_FROM_CB, G_FROM_CR);
  const v128_t half = wasm_i32x4_splat(1 << 14);
  v128_t rgb[3][2];
  int h;

  for (h = 0; h < 2; h++) {
    const v128_t y16 = h ? wasm_u16x8_extend_high_u8x16(y) : wasm_u16x8_extend_low_u8x16(y);
    const v128_t cb16 = wasm_i16x8_sub(h ? wasm_u16x8_extend_high_u8x16(cb) : wasm_u16x8_extend_low_u8x16(cb), center);
    const v128_t cr16 = wasm_i16x8_sub(h ? wasm_u16x8_extend_high_u8x16(cr) : wasm_u16x8_extend_low_u8x16(cr), center);
    const v128_t r_add = wasm_i16x8_q15mulr_sat(wasm_i16x8_shl(cr16, 1), wasm_i16x8_splat(R_FROM_CR));
    const v128_t b_add = wasm_i16x8_q15mulr_sat(wasm_i16x8_shl(cb16, 1), wasm_i16x8_splat(B_FROM_CB));
    /* Cb' and Cr' side by side, each pair times its two factors and summed. */
    const v128_t pairs_low = wasm_i16x8_shuffle(cb16, cr16, 0, 8, 1, 9, 2, 10, 3, 11);
    const v128_t pairs_high = wasm_i16x8_shuffle(cb16, cr16, 4, 12, 5, 13, 6, 14, 7, 15);
    const v128_t g_low = wasm_i32x4_shr(wasm_i32x4_add(wasm_i32x4_dot_i16x8(pairs_low, g_factors), half), 15);
    const v128_t g_high = wasm_i32x4_shr(wasm_i32x4_add(wasm_i32x4_dot_i16x8(pairs_high, g_factors), half), 15);
    const v128_t g_add = wasm_i16x8_narrow_i32x4(g_low, g_high);
    rgb[0][h] = wasm_i16x8_add(y16, r_add);
    rgb[1][h] = wasm_i16x8_add(y16, g_add);
    rgb[2][h] = wasm_i16x8_add(y16, b_add);
  }
  *r = wasm_u8x16_narrow_i16x8(rgb[0][0], rgb[0][1]);
  *g = wasm_u8x16_narrow_i16x8(rgb[1][0], rgb[1][1]);
  *b = wasm_u8x16_narrow_i16x8(rgb[2][0], rgb[2][1]);
}

GLOBAL(int)
jsimd_can_ycc_rgb(void)
{
  return vector_routines();
}

GLOBAL(void)
jsimd_ycc_rgb_convert(j_decompress_ptr cinfo, JSAMPIMAGE input_buf,
                      JDIMENSION input_row, JSAMPARRAY output_buf,
                      int num_rows)
{
  const int space = cinfo->out_color_space;
  const int red = rgb_red[space], green = rgb_green[space],
            blue = rgb_blue[space], size = rgb_pixelsize[space];
  /* Red, green, blue and the fourth byte in this order in memory. */
  const int rgbx = size == 4 && red == 0 && green == 1 && blue == 2;
  const JDIMENSION width = cinfo->output_width;

  while (--num_rows >= 0) {
    /* The input rows are padded for vector routines: 16 samples can be read
     * from any column. The output row is the caller's: nothing past it. */
    const JSAMPLE *y_in = input_buf[0][input_row];
    const JSAMPLE *cb_in = input_buf[1][input_row];
    const JSAMPLE *cr_in = input_buf[2][input_row];
    JSAMPROW out = *output_buf++;
    JDIMENSION col;
    input_row++;
    for (col = 0; col < width; col += 16) {
      const JDIMENSION count = width - col < 16 ? width - col : 16;
      JSAMPLE r[16], g[16], b[16];
      v128_t rv, gv, bv;
      ycc_to_rgb16(y_in + col, cb_in + col, cr_in + col, &rv, &gv, &bv);
      if (rgbx && count == 16) {
        const v128_t a = wasm_i8x16_splat((char)MAXJSAMPLE);
        const v128_t rg_low = wasm_i8x16_shuffle(rv, gv, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const v128_t rg_high = wasm_i8x16_shuffle(rv, gv, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        const v128_t ba_low = wasm_i8x16_shuffle(bv, a, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const v128_t ba_high = wasm_i8x16_shuffle(bv, a, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        JSAMPROW o = out + col * 4;
        wasm_v128_store(o, wasm_i16x8_shuffle(rg_low, ba_low, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(o + 16, wasm_i16x8_shuffle(rg_low, ba_low, 4, 12, 5, 13, 6, 14, 7, 15));
        wasm_v128_store(o + 32, wasm_i16x8_shuffle(rg_high, ba_high, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(o + 48, wasm_i16x8_shuffle(rg_high, ba_high, 4, 12, 5, 13, 6, 14, 7, 15));
      } else {
        JDIMENSION i;
        JSAMPROW o = out + col * size;
        wasm_v128_store(r, rv);
        wasm_v128_store(g, gv);
        wasm_v128_store(b, bv);
        for (i = 0; i < count; i++, o += size) {
          o[red] = r[i];
          o[green] = g[i];
          o[blue] = b[i];
          if (size == 4)  /* the fourth byte opaque, as in C */
            o[6 - red - green - blue] = MAXJSAMPLE;
        }
      }
    }
  }
}

/* --- upsampling ----------------------------------------------------------- */

/* jdsample.c's "fancy" 2x2 upsampling: each output sample is 9/16, 3/16, 3/16
 * and 1/16 of the four nearest input samples, rounded alternately up and down.
 * With the column sums s = 3 * nearer row + further row, output column 2i is
 * (3 s[i] + s[i-1] + 8) >> 4 and 2i+1 is (3 s[i] + s[i+1] + 7) >> 4, where the
 * first and last columns stand in for their missing neighbours. */

GLOBAL(int)
jsimd_can_h2v2_fancy_upsample(void)
{
  return vector_routines();
}

GLOBAL(void)
jsimd_h2v2_fancy_upsample(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                          JSAMPARRAY input_data, JSAMPARRAY *output_data_ptr)
{
  JSAMPARRAY output_data = *output_data_ptr;
  const JDIMENSION width = compptr->downsampled_width;
  const v128_t three = wasm_i16x8_splat(3);
  int inrow = 0, outrow = 0, v;

  while (outrow < cinfo->max_v_samp_factor) {
    for (v = 0; v < 2; v++) {
      /* Rows hold whole blocks of input samples (8 can be read from any
       * column) and the output row is padded for vector routines. */
      const JSAMPLE *near = input_data[inrow];
      const JSAMPLE *far = input_data[v == 0 ? inrow - 1 : inrow + 1];
      JSAMPROW out = output_data[outrow++];
      v128_t sums = wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_load8x8(near), three),
                                   wasm_u16x8_load8x8(far));
      v128_t before = wasm_i16x8_shuffle(sums, sums, 0, 0, 0, 0, 0, 0, 0, 0);
      JDIMENSION col;
      int last;

      for (col = 0; col < width; col += 8) {
        /* Past the last column the sums are never used but for the last
         * output column, made below. */
        const v128_t next_sums = col + 8 < width
          ? wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_load8x8(near + col + 8), three),
                           wasm_u16x8_load8x8(far + col + 8))
          : sums;
        const v128_t left = wasm_i16x8_shuffle(before, sums, 7, 8, 9, 10, 11, 12, 13, 14);
        const v128_t right = wasm_i16x8_shuffle(sums, next_sums, 1, 2, 3, 4, 5, 6, 7, 8);
        const v128_t sums3 = wasm_i16x8_mul(sums, three);
        const v128_t even = wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(sums3, left), wasm_i16x8_splat(8)), 4);
        const v128_t odd = wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(sums3, right), wasm_i16x8_splat(7)), 4);
        /* Even and odd columns side by side: the low byte of each 16-bit
         * lane of even, then of odd. */
        wasm_v128_store(out + 2 * col, wasm_v128_or(even, wasm_i16x8_shl(odd, 8)));
        before = sums;
        sums = next_sums;
      }
      /* The last column has no right neighbour: it stands in for it. */
      last = near[width - 1] * 3 + far[width - 1];
      out[2 * width - 1] = (JSAMPLE)((last * 4 + 7) >> 4);
    }
    inrow++;
  }
}

/* --- the inverse DCT ------------------------------------------------------ */

/* jidctint.c's constants, its FIX(x) at 13 bits. */
#define FIX_0_298631336  2446
#define FIX_0_390180644  3196
#define FIX_0_541196100  4433
#define FIX_0_765366865  6270
#define FIX_0_899976223  7373
#define FIX_1_175875602  9633
#define FIX_1_501321110  12299
#define FIX_1_847759065  15137
#define FIX_1_961570560  16069
#define FIX_2_053119869  16819
#define FIX_2_562915447  20995
#define FIX_3_072711026  25172
#define IDCT_CONST_BITS  13
#define IDCT_PASS1_BITS  2

#define MUL(x, c)  wasm_i32x4_mul((x), wasm_i32x4_splat(c))

/* One pass of jidctint.c's 8-point transform over four columns or rows at a
 * time, one per lane, in 32-bit integers as the C code's int and JLONG are in
 * WebAssembly (wrapping alike). in[k] holds input k; out[k] gets output k
 * before its descaling. */
LOCAL(void)
idct_8(const v128_t in[8], v128_t out[8])
{
  v128_t z1, z2, z3, z4, z5, tmp0, tmp1, tmp2, tmp3, tmp10, tmp11, tmp12, tmp13;

  /* Even part. */
  z2 = in[2];
  z3 = in[6];
  z1 = MUL(wasm_i32x4_add(z2, z3), FIX_0_541196100);
  tmp2 = wasm_i32x4_add(z1, MUL(z3, -FIX_1_847759065));
  tmp3 = wasm_i32x4_add(z1, MUL(z2, FIX_0_765366865));
  tmp0 = wasm_i32x4_shl(wasm_i32x4_add(in[0], in[4]), IDCT_CONST_BITS);
  tmp1 = wasm_i32x4_shl(wasm_i32x4_sub(in[0], in[4]), IDCT_CONST_BITS);
  tmp10 = wasm_i32x4_add(tmp0, tmp3);
  tmp13 = wasm_i32x4_sub(tmp0, tmp3);
  tmp11 = wasm_i32x4_add(tmp1, tmp2);
  tmp12 = wasm_i32x4_sub(tmp1, tmp2);

  /* Odd part. */
  tmp0 = in[7];
  tmp1 = in[5];
  tmp2 = in[3];
  tmp3 = in[1];
  z1 = wasm_i32x4_add(tmp0, tmp3);
  z2 = wasm_i32x4_add(tmp1, tmp2);
  z3 = wasm_i32x4_add(tmp0, tmp2);
  z4 = wasm_i32x4_add(tmp1, tmp3);
  z5 = MUL(wasm_i32x4_add(z3, z4), FIX_1_175875602);
  tmp0 = MUL(tmp0, FIX_0_298631336);
  tmp1 = MUL(tmp1, FIX_2_053119869);
  tmp2 = MUL(tmp2, FIX_3_072711026);
  tmp3 = MUL(tmp3, FIX_1_501321110);
  z1 = MUL(z1, -FIX_0_899976223);
  z2 = MUL(z2, -FIX_2_562915447);
  z3 = MUL(z3, -FIX_1_961570560);
  z4 = MUL(z4, -FIX_0_390180644);
  z3 = wasm_i32x4_add(z3, z5);
  z4 = wasm_i32x4_add(z4, z5);
  tmp0 = wasm_i32x4_add(tmp0, wasm_i32x4_add(z1, z3));
  tmp1 = wasm_i32x4_add(tmp1, wasm_i32x4_add(z2, z4));
  tmp2 = wasm_i32x4_add(tmp2, wasm_i32x4_add(z2, z3));
  tmp3 = wasm_i32x4_add(tmp3, wasm_i32x4_add(z1, z4));

  out[0] = wasm_i32x4_add(tmp10, tmp3);
  out[7] = wasm_i32x4_sub(tmp10, tmp3);
  out[1] = wasm_i32x4_add(tmp11, tmp2);
  out[6] = wasm_i32x4_sub(tmp11, tmp2);
  out[2] = wasm_i32x4_add(tmp12, tmp1);
  out[5] = wasm_i32x4_sub(tmp12, tmp1);
  out[3] = wasm_i32x4_add(tmp13, tmp0);
  out[4] = wasm_i32x4_sub(tmp13, tmp0);
}

/* (x + 2^(n-1)) >> n, as DESCALE. */
LOCAL(v128_t)
descale(v128_t x, int n)
{
  return wasm_i32x4_shr(wasm_i32x4_add(x, wasm_i32x4_splat(1 << (n - 1))), n);
}

/* Rows a, b, c, d of a 4x4 block become its columns. */
LOCAL(void)
transpose_4x4(v128_t a, v128_t b, v128_t c, v128_t d, v128_t out[4])
{
  const v128_t ab_low = wasm_i32x4_shuffle(a, b, 0, 4, 1, 5);
  const v128_t ab_high = wasm_i32x4_shuffle(a, b, 2, 6, 3, 7);
  const v128_t cd_low = wasm_i32x4_shuffle(c, d, 0, 4, 1, 5);
  const v128_t cd_high = wasm_i32x4_shuffle(c, d, 2, 6, 3, 7);
  out[0] = wasm_i32x4_shuffle(ab_low, cd_low, 0, 1, 4, 5);
  out[1] = wasm_i32x4_shuffle(ab_low, cd_low, 2, 3, 6, 7);
  out[2] = wasm_i32x4_shuffle(ab_high, cd_high, 0, 1, 4, 5);
  out[3] = wasm_i32x4_shuffle(ab_high, cd_high, 2, 3, 6, 7);
}

/* The samples of one output value: its 10 low bits as a signed number, plus
 * 128, limited to 0..255, which is what jidctint.c's range_limit[x &
 * RANGE_MASK] looks up. */
LOCAL(v128_t)
range_limited(v128_t x)
{
  return wasm_i32x4_add(wasm_i32x4_shr(wasm_i32x4_shl(x, 22), 22), wasm_i32x4_splat(CENTERJSAMPLE));
}

GLOBAL(int)
jsimd_can_idct_islow(void)
{
  return sizeof(JCOEF) == 2 && sizeof(ISLOW_MULT_TYPE) == 2 && vector_routines();
}

GLOBAL(void)
jsimd_idct_islow(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                 JCOEFPTR coef_block, JSAMPARRAY output_buf,
                 JDIMENSION output_col)
{
  const ISLOW_MULT_TYPE *quant = (const ISLOW_MULT_TYPE *)compptr->dct_table;
  v128_t ac = wasm_i32x4_splat(0), column_ac;
  v128_t ws[2][8];  /* pass 1's rows, columns 0..3 and 4..7 */
  int half, k, r;

  /* Pass 1: the columns, four at a time. A column whose AC coefficients are all
   * 0 gets its DC value << PASS1_BITS, as in C: with a large DC value the full
   * transform would overflow otherwise. */
  for (k = 1; k < 8; k++)
    ac = wasm_v128_or(ac, wasm_v128_load(coef_block + k * 8));
  column_ac = wasm_i16x8_ne(ac, wasm_i16x8_splat(0));
  for (half = 0; half < 2; half++) {
    v128_t in[8], out[8], has_ac, dc;
    for (k = 0; k < 8; k++) {
      const v128_t coef = wasm_v128_load(coef_block + k * 8);
      const v128_t q = wasm_v128_load(quant + k * 8);
      in[k] = half ? wasm_i32x4_extmul_high_i16x8(coef, q) : wasm_i32x4_extmul_low_i16x8(coef, q);
    }
    has_ac = half ? wasm_i32x4_extend_high_i16x8(column_ac) : wasm_i32x4_extend_low_i16x8(column_ac);
    dc = wasm_i32x4_shl(in[0], IDCT_PASS1_BITS);
    idct_8(in, out);
    for (k = 0; k < 8; k++)
      ws[half][k] = wasm_v128_bitselect(descale(out[k], IDCT_CONST_BITS - IDCT_PASS1_BITS), dc, has_ac);
  }

  /* Pass 2: the rows, four at a time. A row of zeros needs no case of its own:
   * the full transform gives the same 10 low bits. */
  for (r = 0; r < 8; r += 4) {
    v128_t in[8], out[8], low, high;
    transpose_4x4(ws[0][r], ws[0][r + 1], ws[0][r + 2], ws[0][r + 3], in);
    transpose_4x4(ws[1][r], ws[1][r + 1], ws[1][r + 2], ws[1][r + 3], in + 4);
    idct_8(in, out);
    for (k = 0; k < 8; k++)
      out[k] = range_limited(descale(out[k], IDCT_CONST_BITS + IDCT_PASS1_BITS + 3));
    /* Bytes: outputs 0..3 of rows r..r+3, then outputs 4..7; then one row's
     * eight outputs side by side. */
    low = wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(out[0], out[1]),
                                  wasm_i16x8_narrow_i32x4(out[2], out[3]));
    high = wasm_u8x16_narrow_i16x8(wasm_i16x8_narrow_i32x4(out[4], out[5]),
                                   wasm_i16x8_narrow_i32x4(out[6], out[7]));
    {
      const v128_t rows01 = wasm_i8x16_shuffle(low, high, 0, 4, 8, 12, 16, 20, 24, 28,
                                               1, 5, 9, 13, 17, 21, 25, 29);
      const v128_t rows23 = wasm_i8x16_shuffle(low, high, 2, 6, 10, 14, 18, 22, 26, 30,
                                               3, 7, 11, 15, 19, 23, 27, 31);
      wasm_v128_store64_lane(output_buf[r] + output_col, rows01, 0);
      wasm_v128_store64_lane(output_buf[r + 1] + output_col, rows01, 1);
      wasm_v128_store64_lane(output_buf[r + 2] + output_col, rows23, 0);
      wasm_v128_store64_lane(output_buf[r + 3] + output_col, rows23, 1);
    }
  }
}

/* --- everything else stays in C ------------------------------------------- */

GLOBAL(int) jsimd_can_ycc_rgb565(void) { return 0; }
GLOBAL(void)
jsimd_ycc_rgb565_convert(j_decompress_ptr cinfo, JSAMPIMAGE input_buf,
                         JDIMENSION input_row, JSAMPARRAY output_buf,
                         int num_rows) {}
GLOBAL(int) jsimd_can_h2v2_upsample(void) { return 0; }
GLOBAL(int) jsimd_can_h2v1_upsample(void) { return 0; }
GLOBAL(int) jsimd_can_h2v1_fancy_upsample(void) { return 0; }
GLOBAL(int) jsimd_can_h1v2_fancy_upsample(void) { return 0; }
GLOBAL(void)
jsimd_h2v2_upsample(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                    JSAMPARRAY input_data, JSAMPARRAY *output_data_ptr) {}
GLOBAL(void)
jsimd_h2v1_upsample(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                    JSAMPARRAY input_data, JSAMPARRAY *output_data_ptr) {}
GLOBAL(void)
jsimd_h2v1_fancy_upsample(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                          JSAMPARRAY input_data, JSAMPARRAY *output_data_ptr) {}
GLOBAL(void)
jsimd_h1v2_fancy_upsample(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                          JSAMPARRAY input_data, JSAMPARRAY *output_data_ptr) {}
GLOBAL(int) jsimd_can_int_upsample(void) { return 0; }
GLOBAL(void)
jsimd_int_upsample(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                   JSAMPARRAY input_data, JSAMPARRAY *output_data_ptr) {}
GLOBAL(int) jsimd_can_h2v2_merged_upsample(void) { return 0; }
GLOBAL(int) jsimd_can_h2v1_merged_upsample(void) { return 0; }
GLOBAL(void)
jsimd_h2v2_merged_upsample(j_decompress_ptr cinfo, JSAMPIMAGE input_buf,
                           JDIMENSION in_row_group_ctr,
                           JSAMPARRAY output_buf) {}
GLOBAL(void)
jsimd_h2v1_merged_upsample(j_decompress_ptr cinfo, JSAMPIMAGE input_buf,
                           JDIMENSION in_row_group_ctr,
                           JSAMPARRAY output_buf) {}
GLOBAL(int) jsimd_can_idct_2x2(void) { return 0; }
GLOBAL(int) jsimd_can_idct_4x4(void) { return 0; }
GLOBAL(int) jsimd_can_idct_6x6(void) { return 0; }
GLOBAL(int) jsimd_can_idct_12x12(void) { return 0; }
GLOBAL(void)
jsimd_idct_2x2(j_decompress_ptr cinfo, jpeg_component_info *compptr,
               JCOEFPTR coef_block, JSAMPARRAY output_buf,
               JDIMENSION output_col) {}
GLOBAL(void)
jsimd_idct_4x4(j_decompress_ptr cinfo, jpeg_component_info *compptr,
               JCOEFPTR coef_block, JSAMPARRAY output_buf,
               JDIMENSION output_col) {}
GLOBAL(void)
jsimd_idct_6x6(j_decompress_ptr cinfo, jpeg_component_info *compptr,
               JCOEFPTR coef_block, JSAMPARRAY output_buf,
               JDIMENSION output_col) {}
GLOBAL(void)
jsimd_idct_12x12(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                 JCOEFPTR coef_block, JSAMPARRAY output_buf,
                 JDIMENSION output_col) {}
GLOBAL(int) jsimd_can_idct_ifast(void) { return 0; }
GLOBAL(int) jsimd_can_idct_float(void) { return 0; }
GLOBAL(void)
jsimd_idct_ifast(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                 JCOEFPTR coef_block, JSAMPARRAY output_buf,
                 JDIMENSION output_col) {}
GLOBAL(void)
jsimd_idct_float(j_decompress_ptr cinfo, jpeg_component_info *compptr,
                 JCOEFPTR coef_block, JSAMPARRAY output_buf,
                 JDIMENSION output_col) {}

/* The encoder's. */
GLOBAL(int) jsimd_can_rgb_ycc(void) { return 0; }
GLOBAL(int) jsimd_can_rgb_gray(void) { return 0; }
GLOBAL(int) jsimd_c_can_null_convert(void) { return 0; }
GLOBAL(void)
jsimd_rgb_ycc_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf,
                      JSAMPIMAGE output_buf, JDIMENSION output_row,
                      int num_rows) {}
GLOBAL(void)
jsimd_rgb_gray_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf,
                       JSAMPIMAGE output_buf, JDIMENSION output_row,
                       int num_rows) {}
GLOBAL(void)
jsimd_c_null_convert(j_compress_ptr cinfo, JSAMPARRAY input_buf,
                     JSAMPIMAGE output_buf, JDIMENSION output_row,
                     int num_rows) {}
GLOBAL(int) jsimd_can_h2v2_downsample(void) { return 0; }
GLOBAL(int) jsimd_can_h2v1_downsample(void) { return 0; }
GLOBAL(int) jsimd_can_h2v2_smooth_downsample(void) { return 0; }
GLOBAL(void)
jsimd_h2v2_downsample(j_compress_ptr cinfo, jpeg_component_info *compptr,
                      JSAMPARRAY input_data, JSAMPARRAY output_data) {}
GLOBAL(void)
jsimd_h2v2_smooth_downsample(j_compress_ptr cinfo,
                             jpeg_component_info *compptr,
                             JSAMPARRAY input_data, JSAMPARRAY output_data) {}
GLOBAL(void)
jsimd_h2v1_downsample(j_compress_ptr cinfo, jpeg_component_info *compptr,
                      JSAMPARRAY input_data, JSAMPARRAY output_data) {}
GLOBAL(int) jsimd_can_convsamp(void) { return 0; }
GLOBAL(int) jsimd_can_convsamp_float(void) { return 0; }
GLOBAL(void)
jsimd_convsamp(JSAMPARRAY sample_data, JDIMENSION start_col,
               DCTELEM *workspace) {}
GLOBAL(void)
jsimd_convsamp_float(JSAMPARRAY sample_data, JDIMENSION start_col,
                     FAST_FLOAT *workspace) {}
GLOBAL(int) jsimd_can_fdct_islow(void) { return 0; }
GLOBAL(int) jsimd_can_fdct_ifast(void) { return 0; }
GLOBAL(int) jsimd_can_fdct_float(void) { return 0; }
GLOBAL(void) jsimd_fdct_islow(DCTELEM *data) {}
GLOBAL(void) jsimd_fdct_ifast(DCTELEM *data) {}
GLOBAL(void) jsimd_fdct_float(FAST_FLOAT *data) {}
GLOBAL(int) jsimd_can_quantize(void) { return 0; }
GLOBAL(int) jsimd_can_quantize_float(void) { return 0; }
GLOBAL(void)
jsimd_quantize(JCOEFPTR coef_block, DCTELEM *divisors, DCTELEM *workspace) {}
GLOBAL(void)
jsimd_quantize_float(JCOEFPTR coef_block, FAST_FLOAT *divisors,
                     FAST_FLOAT *workspace) {}
GLOBAL(int) jsimd_can_huff_encode_one_block(void) { return 0; }
GLOBAL(JOCTET *)
jsimd_huff_encode_one_block(void *state, JOCTET *buffer, JCOEFPTR block,
                            int last_dc_val, c_derived_tbl *dctbl,
                            c_derived_tbl *actbl)
{
  return NULL;
}
GLOBAL(int) jsimd_can_encode_mcu_AC_first_prepare(void) { return 0; }
GLOBAL(void)
jsimd_encode_mcu_AC_first_prepare(const JCOEF *block,
                                  const int *jpeg_natural_order_start, int Sl,
                                  int Al, UJCOEF *values, size_t *zerobits) {}
GLOBAL(int) jsimd_can_encode_mcu_AC_refine_prepare(void) { return 0; }
GLOBAL(int)
jsimd_encode_mcu_AC_refine_prepare(const JCOEF *block,
                                   const int *jpeg_natural_order_start, int Sl,
                                   int Al, UJCOEF *absvalues, size_t *bits)
{
  return 0;
}
