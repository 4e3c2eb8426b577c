#pragma once
// PNG previews of a sweep's images, since the residual files hold raw values
// (negative, or above the maximum value they declare) that ordinary viewers
// refuse.
#include <string>
#include <vector>

#include "input/image_input.hpp"
#include "sweep/plan.hpp"

namespace sweep {

// The input, its grey levels stretched from 0..maxval onto 0..255.
void WriteInputPreview(const InputImage& image, const std::string& path);

// One contact sheet of the residual projections that a run wrote into
// `folder` (its files whose name holds "proj", in name order), each as the
// program wrote it (zero residual on mid-grey 128 where the program offsets
// it) and clipped to 0..255, separated by mid-grey gaps: `title` above it
// (RunPreviewTitle), each tile captioned with its projection ("INTER-3"),
// and a scale of the grey levels 0..255 below it.
void WriteRunPreview(const InputImage& image, const std::string& folder, const std::string& path,
                     const std::string& title);

// "camera.pgm  gapcode inter N=8", "camera.pgm  ctxcodec 2 rounds N=8".
std::string RunPreviewTitle(const std::string& image, const Task& task);

// An 8-bit greyscale PNG of `width` x `height` levels 0..255.
void WriteGreyPng(const std::string& path, const std::vector<unsigned char>& levels, int width, int height);

}  // namespace sweep
