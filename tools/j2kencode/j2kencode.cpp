// j2kencode OUT WIDTH HEIGHT COMPONENTS: writes a lossless JPEG-2000 picture (a JP2 file when OUT ends in
// ".jp2", else a bare codestream) whose component c at (x, y) is (x * 7 + y * 13 + c * 50) mod 256.
#include <openjpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Builds the picture in memory, sets up the encoder, then encodes to the file. Returns 2 for bad
// arguments, 1 when the library fails and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: j2kencode OUT WIDTH HEIGHT COMPONENTS\n");
        return 2;
    }
    std::string out = argv[1];
    int width = std::atoi(argv[2]), height = std::atoi(argv[3]), components = std::atoi(argv[4]);
    // atoi gives 0 for text that is no number, which the lower bounds reject. The limit of 4
    // components is also the size of parms below.
    if (width < 1 || height < 1 || width > 4096 || height > 4096 || components < 1 || components > 4) {
        std::fprintf(stderr, "j2kencode: bad size\n");
        return 2;
    }
    opj_image_cmptparm_t parms[4];
    std::memset(parms, 0, sizeof(parms));
    for (int c = 0; c < components; ++c) {
        // A step of 1 means no subsampling, so each component holds width x height samples, as the
        // index in the fill loop assumes.
        parms[c].dx = parms[c].dy = 1;
        parms[c].w = OPJ_UINT32(width);
        parms[c].h = OPJ_UINT32(height);
        parms[c].prec = 8;
        parms[c].sgnd = 0;
    }
    opj_image_t* image =
        opj_image_create(OPJ_UINT32(components), parms, components >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!image)
        return 1;
    // opj_image_create does not derive the picture's extent from the component sizes, so it is set
    // here.
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (int c = 0; c < components; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->comps[c].data[y * width + x] = (x * 7 + y * 13 + c * 50) % 256;
    // With two or four components the last one is marked as opacity, beside grey or RGB.
    if (components == 2 || components == 4)
        image->comps[components - 1].alpha = 1;

    bool jp2 = out.size() > 4 && out.compare(out.size() - 4, 4, ".jp2") == 0;
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    // With one quality layer, a rate of 0 sets no size limit, so no data is dropped and the coding
    // stays lossless.
    params.tcp_rates[0] = 0;
    params.cp_disto_alloc = 1;
    params.numresolution = 1;
    // Adds a resolution level as long as the halved sides keep at least one pixel, up to 6. For 16
    // x 5 it stops at 3, because 5 >> 3 is 0.
    while (params.numresolution < 6 && (width >> params.numresolution) > 0 &&
           (height >> params.numresolution) > 0)
        ++params.numresolution;
    // The colour transform combines the first three components, so it needs at least three.
    params.tcp_mct = components >= 3 ? 1 : 0;
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create_default_file_stream(out.c_str(), OPJ_FALSE);
    // The library needs these steps in this order; the chain stops at the first failure, and the
    // cleanup below runs either way.
    bool ok = codec && stream && opj_setup_encoder(codec, &params, image) &&
              opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
              opj_end_compress(codec, stream);
    if (stream)
        opj_stream_destroy(stream);
    if (codec)
        opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok) {
        std::fprintf(stderr, "j2kencode: encoding failed\n");
        return 1;
    }
    return 0;
}
