// Two coders on one image in one process: their bits per pixel, with no
// console text and no files.
#include <cstdio>

#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "camera.pgm";
    try {
        const PgmHeader size = PeekPGMHeader(path);
        const mojette::CoderRequest requests[] = {
            {mojette::Coder::gapcode, size.width, size.height, 8, 1},   // INTER, N = 8
            {mojette::Coder::ctxcodec, size.width, size.height, 8, 2},  // 2 rounds, decoded again
        };
        for (const mojette::CoderRequest& request : requests) {
            const mojette::CoderResult r = mojette::RunCoder(request, path, Outputs::Silent());
            std::printf("%s: %.4f bpp\n", mojette::CoderName(request.coder), r.bpp);
        }
    } catch (const FatalError& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    return 0;
}
