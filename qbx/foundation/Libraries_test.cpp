// The two outside libraries the kernel links: libjpeg (jpeg62 interface)
// and Oniguruma. These prove each links and works in this build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
}
#include <oniguruma.h>

namespace {

// Compresses packed RGB rows, three bytes per pixel, into a JPEG held in memory.
std::vector<unsigned char> Compress(const std::vector<unsigned char>& rgb,
                                    int width, int height) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The library allocates the output buffer itself and leaves it to the caller, hence the free
  // below.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that must be set first.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row =
        const_cast<unsigned char*>(&rgb[c.next_scanline * width * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // out and size are final only after jpeg_finish_compress.
  std::vector<unsigned char> bytes(out, out + size);
  free(out);
  return bytes;
}

// Checks dimensions and row count but no pixel values, since JPEG compression is lossy.
TEST(Libraries, JpegRoundTripKeepsSize) {
  const int w = 37, h = 21;
  std::vector<unsigned char> rgb(w * h * 3);
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = static_cast<unsigned char>(i * 7);
  std::vector<unsigned char> jpg = Compress(rgb, w, h);
  ASSERT_GT(jpg.size(), 2u);
  // FF D8 is the marker that opens a JPEG stream.
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);

  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpg.data(), jpg.size());
  ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
  // jpeg_read_header sets a default here, so the choice must come after it and before
  // jpeg_start_decompress.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  EXPECT_EQ(static_cast<int>(d.output_width), w);
  EXPECT_EQ(static_cast<int>(d.output_height), h);
  EXPECT_EQ(d.output_components, 3);
  std::vector<unsigned char> row(w * 3);
  int rows = 0;
  while (d.output_scanline < d.output_height) {
    JSAMPROW p = row.data();
    rows += jpeg_read_scanlines(&d, &p, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  EXPECT_EQ(rows, h);
}

TEST(Libraries, OnigurumaSearchIgnoringCase) {
  OnigEncoding enc = ONIG_ENCODING_ASCII;
  ASSERT_EQ(onig_initialize(&enc, 1), ONIG_NORMAL);
  const char* pattern = "qu[a-z]+x";
  const char* text = "The QUICK brown QuiNox";
  regex_t* re = nullptr;
  OnigErrorInfo info;
  ASSERT_EQ(
      onig_new(&re, reinterpret_cast<const OnigUChar*>(pattern),
               reinterpret_cast<const OnigUChar*>(pattern + strlen(pattern)),
               ONIG_OPTION_IGNORECASE, enc, ONIG_SYNTAX_DEFAULT, &info),
      ONIG_NORMAL);
  OnigRegion* region = onig_region_new();
  const auto* s = reinterpret_cast<const OnigUChar*>(text);
  const auto* end = s + strlen(text);
  int at = onig_search(re, s, end, s, end, region, ONIG_OPTION_NONE);
  // "QUICK" at 4 fails because a space, not an x, follows its letters; "QuiNox" covers bytes 16 to
  // 21, so the end is 22.
  EXPECT_EQ(at, 16);
  EXPECT_EQ(region->end[0], 22);
  // The 1 frees the region structure as well as its arrays.
  onig_region_free(region, 1);
  onig_free(re);
  onig_end();
}

}  // namespace
