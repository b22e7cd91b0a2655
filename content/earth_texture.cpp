// earth_texture.cpp - generator of data/texture/earth.png from NASA's Blue Marble images in
// Debian's xplanet-images package (not copyrighted; see the README): the daytime earth in RGB
// and, in alpha, what the earth shader needs for its night side and its sea:
//   alpha 0            open sea (the shader gives it the sun's glint),
//   alpha 0.25 to 1    land, with the city lights of the night image above 0.25.
// Both images are 2048x1024 equirectangular, longitude -180 at the left edge, north at the top.
#include "common.h"

#include <cstdio>      // FILE, fopen
#include <csetjmp>     // jmp_buf for libjpeg's error exit
#include <jpeglib.h>   // JPEG decoding
#include <algorithm>   // std::min, std::max
#include <string>
#include <vector>

static const char *const DAY_IMAGE = "/usr/share/xplanet/images/earth.jpg";
static const char *const NIGHT_IMAGE = "/usr/share/xplanet/images/night.jpg";

struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

static void jpegFail(j_common_ptr info)
{
    longjmp(((JpegError *)info->err)->jump, 1);
}

// Decodes a JPEG file into RGB rows, top row first; ends the generator if it cannot.
static Image readJPEG(const char *path)
{
    FILE *fp = fopen(path, "rb");
    if (!fp)
        fail(std::string("cannot read ") + path + " (Debian package xplanet-images)");
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        fclose(fp);
        fail(std::string("cannot decode ") + path);
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, fp);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_ISLOW;      // the exact integer transform: the same bytes everywhere
    jpeg_start_decompress(&info);
    Image image((int)info.output_width, (int)info.output_height, 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.at(0, (int)info.output_scanline);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    fclose(fp);
    return image;
}

// Open sea in the Blue Marble: dark, and bluer than it is red or green.
static bool isSea(const uint8_t *rgb)
{
    int r = rgb[0], g = rgb[1], b = rgb[2];
    return b > r + 12 && b >= g && r + g + b < 260;
}

int main()
{
    Image day = readJPEG(DAY_IMAGE), night = readJPEG(NIGHT_IMAGE);
    if (day.width != night.width || day.height != night.height)
        fail("the day and night images differ in size");
    Image out(day.width, day.height, 4);
    for (int y = 0; y < day.height; y++)
        for (int x = 0; x < day.width; x++) {
            const uint8_t *d = day.at(x, y), *n = night.at(x, y);
            uint8_t *o = out.at(x, y);
            o[0] = d[0];
            o[1] = d[1];
            o[2] = d[2];
            int lights = std::max(n[0], std::max(n[1], n[2]));
            o[3] = isSea(d) ? 0 : (uint8_t)(64 + lights * 191 / 255);
        }
    writePNG("data/texture/earth.png", out);
    return 0;
}
