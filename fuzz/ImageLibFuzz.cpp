// Feeds arbitrary bytes to the image readers; the first byte picks the reader, the rest is the file.
#include "graphics/ImageLib.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

// Saves the input after its first byte to a temporary file, has one of four image readers decode
// it by path, and reads back each pixel of the result.
static const std::string& FilePath()
{
    // The random suffix is drawn once, so later runs in this process overwrite the same file.
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("image-fuzz-" + std::to_string(std::random_device{}()) + ".img"))
                                        .string();
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    std::unique_ptr<ImageLib::Image> image;
    // A first byte of 6 gives 6 % 4 = 2, the PNG reader; remainder 3 falls to JPEG.
    switch (data[0] % 4) {
    case 0:
        image = ImageLib::ReadTGA(FilePath());
        break;
    case 1:
        image = ImageLib::ReadGIF(FilePath());
        break;
    case 2:
        image = ImageLib::ReadPNG(FilePath());
        break;
    default:
        image = ImageLib::ReadJPEG(FilePath());
        break;
    }
    if (image) {
        // Every pixel must be readable.
        volatile uint32_t sum = 0;
        // Adding to a volatile keeps the compiler from dropping these reads.
        for (size_t i = 0, n = image->PixelCount(); i < n; ++i)
            sum = sum + image->GetBits()[i];
    }
    return 0;
}
