#include "codec/peel_order_file.hpp"

#include <atomic>
#include <exception>
#include <thread>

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
// worked out on a thread of its own while the coder or decoder, which only
// follows it, takes the pixels known so far: the same order either way.
class PixelOrder {
public:
    PixelOrder(int width, int height, int N)
        : order_(static_cast<std::size_t>(width) * height), width_(width), height_(height), N_(N) {
        const std::vector<int> directions = single::MakeDirections(single::DirectionSet::Consecutive, width, N);
        proj_.resize(static_cast<std::size_t>(N));
        MojetteProjectionPARAM(proj_.data(), N, directions.data(), width, height);
        if (parallel::ThreadCount() > 1) {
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

}  // namespace

void CheckPeelOrderArguments(int width, int height, int N, int maxval) {
    if (width < 1 || height < 1) Fatal("ERROR: an image of %d by %d pixels cannot be coded.\n", width, height);
    if (maxval < 1 || maxval > 255)
        Fatal("ERROR: maximum value %d is outside 1 to 255; the coded file holds 8-bit images.\n", maxval);
    if (N < 1 || N > kMostPeelProjections)
        Fatal("ERROR: number of projections N = %d is outside the peel order's 1 to %d.\n", N, kMostPeelProjections);
    single::CheckBufferSizes(width, height, N,
                             single::LargestBins(single::DirectionSet::Consecutive, width, height, N));
}

std::vector<std::uint8_t> EncodePeelOrder(const int* pixels, int width, int height, int N, int maxval,
                                          EncodeFigures* figures) {
    CheckPeelOrderArguments(width, height, N, maxval);
    const long count = static_cast<long>(width) * height;
    CheckGreyLevels(pixels, count, maxval);

    PixelOrder order(width, height, N);
    std::vector<std::uint8_t> coded;
    // The most a pixel can take, so that the loop never grows the bytes: only
    // the pages written cost memory.
    coded.reserve(static_cast<std::size_t>(count) * kMostResidualBytes + 64);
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

    const FileHeader header =
        HeaderOf(kPeelOrderCoder, kIntraMode, width, height, maxval, N, 0, static_cast<std::uint64_t>(count));
    std::vector<std::uint8_t> file = ContainerFile(header, pixels, count, coded);
    // The decoder's checks, so that no file is written that it would refuse.
    ReadHeader(file.data(), file.size());
    if (figures) {
        figures->streamInts = count;
        figures->estimateBits = 0;
        figures->codedBytes = coded.size();
        figures->fileBytes = file.size();
    }
    return file;
}

Image DecodePeelOrder(const FileHeader& h, const std::uint8_t* coded, std::size_t size) {
    CheckPeelOrderArguments(h.width, h.height, h.N, h.maxval);
    Image image;
    image.width = h.width;
    image.height = h.height;
    image.maxval = h.maxval;
    image.pixels.assign(static_cast<std::size_t>(h.width) * h.height, 0);
    PixelOrder order(h.width, h.height, h.N);
    ResidualDecoder in(coded, size, PeelPrediction::kModels);
    PeelPrediction predict(image.pixels.data(), h.width, h.height, h.maxval);
    for (long k = 0; k < order.size(); ++k) {
        const int pixel = order.at(k);
        if (pixel < 0) break;
        const PeelPrediction::Choice c = predict.next(pixel);
        const long v = PeelPrediction::Pixel(c, in.get(c.model));
        if (v < 0 || v > h.maxval) [[unlikely]]
            Fatal("ERROR: the file is damaged: pixel %d decoded to %ld, outside 0 to %d.\n", pixel, v, h.maxval);
        image.pixels[static_cast<std::size_t>(pixel)] = static_cast<int>(v);
        predict.learn(c, static_cast<int>(v));
        predict.known(pixel);
    }
    order.check();
    if (!in.consumedExactly()) Fatal("ERROR: the file's coded pixels do not end where their bytes do.\n");
    return image;
}

}  // namespace codec
