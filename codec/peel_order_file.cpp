#include "codec/peel_order_file.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "codec/little_endian.hpp"
#include "codec/peel_prediction.hpp"
#include "codec/residual_coder.hpp"
#include "lib/fatal.hpp"
#include "lib/mojette/inverse.hpp"
#include "lib/mojette/projection.hpp"
#include "parallel/threads.hpp"
#include "single/arguments.hpp"
#include "single/directions.hpp"

namespace codec {

namespace {

// The order in which the inverse takes the pixels of the image from its N
// projections (every pixel, since the directions' p sum to at least P),
// worked out on a thread of its own (`beside`) while the coder or decoder,
// which only follows it, takes the pixels known so far: the same order
// either way.
class PixelOrder {
public:
    PixelOrder(int width, int height, int N, bool beside)
        : order_(static_cast<std::size_t>(width) * height), width_(width), height_(height), N_(N) {
        const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, width, N);
        proj_.resize(static_cast<std::size_t>(N));
        MojetteProjectionPARAM(proj_.data(), N, directions.data(), width, height);
        if (beside) {
            worker_ = std::thread([this] { work(); });
        } else {
            work();
        }
    }
    ~PixelOrder() {
        if (worker_.joinable()) worker_.join();
    }
    PixelOrder(const PixelOrder&) = delete;
    PixelOrder& operator=(const PixelOrder&) = delete;

    long size() const { return static_cast<long>(order_.size()); }

    // The k-th pixel taken, once it is known; -1 when the inverse ends before it.
    int at(long k) {
        if (k >= known_) {
            while ((known_ = published_.load(std::memory_order_acquire)) <= k) {
                if (done_.load(std::memory_order_acquire)) {
                    known_ = published_.load(std::memory_order_acquire);
                    if (known_ <= k) return -1;
                    break;
                }
                std::this_thread::yield();
            }
        }
        return order_[static_cast<std::size_t>(k)];
    }

    // Once every pixel is had: the inverse's own refusal, or that it left pixels out.
    void check() {
        if (worker_.joinable()) worker_.join();
        if (failure_) std::rethrow_exception(failure_);
        if (taken_ != size())
            Fatal("ERROR: the inverse takes %ld of the %zu pixels of a %d by %d image from N = %d projections.\n",
                  taken_, order_.size(), width_, height_, N_);
    }

private:
    void work() {
        try {
            taken_ = PeelOrder(order_.data(), N_, proj_.data(), width_, height_, &published_);
        } catch (...) {
            failure_ = std::current_exception();
        }
        done_.store(true, std::memory_order_release);
    }

    std::vector<int> order_;
    int width_, height_, N_;
    std::vector<ProjParam> proj_;
    std::atomic<long> published_{0};
    std::atomic<bool> done_{false};
    long known_ = 0;
    long taken_ = 0;
    std::exception_ptr failure_;
    std::thread worker_;
};

// Whether each band's order is worked out beside it: wherever the caller
// has threads to spare. On two cores two bands and their orders share them;
// on more, each band goes at the speed of its coding alone.
bool OrderBeside() { return parallel::ThreadCount() > 1; }

// Runs job(k) for every band k on the threads there are, and throws again
// the failure of the first band that failed, whichever thread met it first.
template <typename Job>
void ForEachBand(int count, const Job& job) {
    if (count == 1) {
        job(0);  // keeps the threads for the band's own order
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(count));
    parallel::ForBlocks(count, 1, [&](long begin, long end) {
        for (long k = begin; k < end; ++k) {
            try {
                job(static_cast<int>(k));
            } catch (...) {
                failures[static_cast<std::size_t>(k)] = std::current_exception();
            }
        }
    });
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// One band, a width by height image of its own, in its peel order; `beside`
// as PixelOrder's.
std::vector<std::uint8_t> EncodeBand(const int* pixels, int width, int height, int N, int maxval, bool beside) {
    PixelOrder order(width, height, N, beside);
    std::vector<std::uint8_t> coded;
    // The most a pixel can take, so that the loop never grows the bytes: only
    // the pages written cost memory.
    coded.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kMostResidualBytes + 64);
    ResidualEncoder out(coded, PeelPrediction::kModels);
    PeelPrediction predict(pixels, width, height, maxval);
    for (long k = 0; k < order.size(); ++k) {
        const int pixel = order.at(k);
        if (pixel < 0) break;
        const PeelPrediction::Choice c = predict.next(pixel);
        out.put(PeelPrediction::Coded(c, pixels[pixel]), c.model);
        predict.learn(c, pixels[pixel]);
        predict.known(pixel);
    }
    order.check();
    out.finish();
    return coded;
}

// Decodes one band's `size` bytes into its pixels; `first` is the number in
// the whole image of its first pixel, for the messages; `beside` as
// PixelOrder's.
void DecodeBand(const std::uint8_t* coded, std::size_t size, int* pixels, int width, int height, int N, int maxval,
                long first, bool beside) {
    PixelOrder order(width, height, N, beside);
    ResidualDecoder in(coded, size, PeelPrediction::kModels);
    PeelPrediction predict(pixels, width, height, maxval);
    for (long k = 0; k < order.size(); ++k) {
        const int pixel = order.at(k);
        if (pixel < 0) break;
        const PeelPrediction::Choice c = predict.next(pixel);
        const long v = PeelPrediction::Pixel(c, in.get(c.model));
        if (v < 0 || v > maxval) [[unlikely]]
            Fatal("ERROR: the file is damaged: pixel %ld decoded to %ld, outside 0 to %d.\n", first + pixel, v, maxval);
        pixels[pixel] = static_cast<int>(v);
        predict.learn(c, static_cast<int>(v));
        predict.known(pixel);
    }
    order.check();
    if (!in.consumedExactly()) Fatal("ERROR: the file's coded pixels do not end where their bytes do.\n");
}

// Where each band's bytes lie in the coded bytes of a file.
struct BandBytes {
    std::size_t at;
    std::size_t size;
};

// The bands of a file of version 4 on: its band rows, then the coded bytes
// of every band but the last, which takes the rest; each checked against
// the bytes there are before anything is read from them.
std::vector<BandBytes> ReadBandTable(const FileHeader& h, const std::uint8_t* coded, std::size_t size, int* rows) {
    if (size < kBandRowsBytes) Fatal("ERROR: the file's coded bytes end before their band rows.\n");
    const std::uint64_t r = GetLittleEndian(coded, 0, kBandRowsBytes);
    if (r < 1 || r > static_cast<std::uint64_t>(h.height))
        Fatal("ERROR: the file's bands of %llu rows are outside 1 to its height, %d.\n",
              static_cast<unsigned long long>(r), h.height);
    *rows = static_cast<int>(r);
    const int count = PeelBands(h.height, *rows);
    const std::size_t table = kBandRowsBytes + static_cast<std::size_t>(count - 1) * kBandSizeBytes;
    if (table > size)
        Fatal("ERROR: the file's coded bytes end before the sizes of its %d bands.\n", count);
    std::vector<BandBytes> bands(static_cast<std::size_t>(count));
    std::size_t at = table;
    for (int k = 0; k < count; ++k) {
        const std::uint64_t left = size - at;
        const std::uint64_t bytes =
            k + 1 < count
                ? GetLittleEndian(coded, kBandRowsBytes + static_cast<std::size_t>(k) * kBandSizeBytes, kBandSizeBytes)
                : left;
        if (bytes > left)
            Fatal("ERROR: the file's band %d declares %llu coded bytes where %llu are left.\n", k,
                  static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(left));
        bands[static_cast<std::size_t>(k)] = {at, static_cast<std::size_t>(bytes)};
        at += static_cast<std::size_t>(bytes);
    }
    return bands;
}

}  // namespace

int PeelBands(int height, int rows) { return static_cast<int>((static_cast<long>(height) + rows - 1) / rows); }

int PeelBandRows(int width, int height) {
    const long holding = (kPeelBandPixels + width - 1) / width;
    const long fewest = (static_cast<long>(height) + kMostPeelBands - 1) / kMostPeelBands;
    return static_cast<int>(std::min<long>(std::max(holding, fewest), height));
}

void CheckPeelOrderArguments(int width, int height, int N, int maxval) {
    if (width < 1 || height < 1) Fatal("ERROR: an image of %d by %d pixels cannot be coded.\n", width, height);
    if (maxval < 1 || maxval > 255)
        Fatal("ERROR: maximum value %d is outside 1 to 255; the coded file holds 8-bit images.\n", maxval);
    if (N < 1 || N > kMostPeelProjections)
        Fatal("ERROR: number of projections N = %d is outside the peel order's 1 to %d.\n", N, kMostPeelProjections);
    single::CheckBufferSizes(width, height, N,
                             single::LargestBins(single::DirectionSet::Consecutive, width, height, N));
}

std::uint64_t MostPeelOrderBytes(int version, std::uint64_t pixels, std::uint64_t height) {
    const std::uint64_t bands = pixels * kMostResidualBytes + 16;
    if (version < kBandedFormatVersion) return bands;
    return bands + height * (16 + kBandSizeBytes) + kBandRowsBytes;
}

std::vector<std::uint8_t> EncodePeelOrder(const int* pixels, int width, int height, int N, int maxval,
                                          EncodeFigures* figures, int bandRows) {
    CheckPeelOrderArguments(width, height, N, maxval);
    const long count = static_cast<long>(width) * height;
    CheckGreyLevels(pixels, count, maxval);
    const int rows = bandRows > 0 ? std::min(bandRows, height) : PeelBandRows(width, height);
    const int bands = PeelBands(height, rows);

    std::vector<std::vector<std::uint8_t>> coded(static_cast<std::size_t>(bands));
    const bool beside = OrderBeside();
    ForEachBand(bands, [&](int k) {
        const int y = k * rows;
        coded[static_cast<std::size_t>(k)] =
            EncodeBand(pixels + static_cast<long>(y) * width, width, std::min(rows, height - y), N, maxval, beside);
    });
    // The band table, then the bands' bytes, each freed once copied.
    std::size_t at = kBandRowsBytes + static_cast<std::size_t>(bands - 1) * kBandSizeBytes, total = at;
    for (const std::vector<std::uint8_t>& band : coded) total += band.size();
    std::vector<std::uint8_t> payload(total);
    PutLittleEndian(payload.data(), 0, static_cast<std::uint64_t>(rows), kBandRowsBytes);
    for (int k = 0; k < bands; ++k) {
        std::vector<std::uint8_t>& band = coded[static_cast<std::size_t>(k)];
        if (k + 1 < bands)
            PutLittleEndian(payload.data(), kBandRowsBytes + static_cast<std::size_t>(k) * kBandSizeBytes, band.size(),
                            kBandSizeBytes);
        std::copy(band.begin(), band.end(), payload.begin() + static_cast<long>(at));
        at += band.size();
        std::vector<std::uint8_t>().swap(band);
    }

    const FileHeader header =
        HeaderOf(kPeelOrderCoder, kIntraMode, width, height, maxval, N, 0, static_cast<std::uint64_t>(count));
    std::vector<std::uint8_t> file = ContainerFile(header, pixels, count, payload);
    // The decoder's checks, so that no file is written that it would refuse.
    ReadHeader(file.data(), file.size());
    if (figures) {
        figures->streamInts = count;
        figures->estimateBits = 0;
        figures->codedBytes = payload.size();
        figures->fileBytes = file.size();
        figures->bandRows = rows;
    }
    return file;
}

Image DecodePeelOrder(const FileHeader& h, const std::uint8_t* coded, std::size_t size) {
    CheckPeelOrderArguments(h.width, h.height, h.N, h.maxval);
    // Before version 4 the file is one band of the whole image.
    int rows = h.height;
    const std::vector<BandBytes> bands =
        h.version >= kBandedFormatVersion ? ReadBandTable(h, coded, size, &rows) : std::vector<BandBytes>{{0, size}};
    Image image;
    image.width = h.width;
    image.height = h.height;
    image.maxval = h.maxval;
    image.pixels.assign(static_cast<std::size_t>(h.width) * h.height, 0);
    const bool beside = OrderBeside();
    ForEachBand(static_cast<int>(bands.size()), [&](int k) {
        const long first = static_cast<long>(k) * rows * h.width;
        const BandBytes& band = bands[static_cast<std::size_t>(k)];
        DecodeBand(coded + band.at, band.size, image.pixels.data() + first, h.width,
                   std::min(rows, h.height - k * rows), h.N, h.maxval, first, beside);
    });
    return image;
}

}  // namespace codec
