#pragma once
// Damaged coded files for the tests of every payload: a file cut short, or
// a byte changed under checksums made valid again, is refused with one line
// "ERROR: ...", or (a change the range coder's last bytes absorb) decodes to
// the image itself, never to another image.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/codec.hpp"
#include "codec/container.hpp"
#include "lib/fatal.hpp"
#include "tests/support/support.hpp"

namespace codec_testing {

inline void ExpectRefusedWithOneLine(const std::vector<std::uint8_t>& bytes, const std::string& what) {
    const std::string message = testing_support::FatalMessage([&] { codec::DecodeImage(bytes); });
    EXPECT_EQ(message.rfind("ERROR: ", 0), 0u) << what << ": " << message;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << what << ": " << message;
}

inline void ExpectRefusedOrTheImage(const std::vector<std::uint8_t>& bytes, const std::vector<int>& pixels,
                                    const std::string& what) {
    try {
        if (codec::DecodeImage(bytes).pixels == pixels) return;
        ADD_FAILURE() << what << " decoded to another image";
    } catch (const FatalError&) {
        ExpectRefusedWithOneLine(bytes, what);
    }
}

// `file` cut to every `cutStep`-th length, and every `flipStep`-th byte after
// the header with its lowest and its highest bit flipped, resealed.
inline void ExpectCutsAndFlipsRefused(const std::vector<std::uint8_t>& file, const std::vector<int>& pixels,
                                      std::size_t cutStep, std::size_t flipStep) {
    for (std::size_t size = 0; size < file.size(); size += cutStep)
        ExpectRefusedWithOneLine(std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<long>(size)),
                                 "cut to " + std::to_string(size));
    for (std::size_t at = codec::kHeaderBytes; at < file.size(); at += flipStep) {
        for (const int flip : {1, 0x80}) {
            std::vector<std::uint8_t> changed = file;
            changed[at] = static_cast<std::uint8_t>(changed[at] ^ flip);
            codec::SealFile(changed.data(), changed.size());
            ExpectRefusedOrTheImage(changed, pixels, "byte " + std::to_string(at) + " ^ " + std::to_string(flip));
        }
    }
}

// `file` with byte `at` set to `value`, resealed.
inline std::vector<std::uint8_t> Resealed(std::vector<std::uint8_t> file, std::size_t at, int value) {
    file[at] = static_cast<std::uint8_t>(value);
    codec::SealFile(file.data(), file.size());
    return file;
}

}  // namespace codec_testing
