#pragma once
// What a coded file needs of a single-pass coder whose program names its
// rules' inverse (`static constexpr auto inverse = ...`, a RuleInverse): its
// run as plain functions, which the registry entry carries, so that a coder
// registered from outside the suite writes a file too. The file's own coding
// of the residuals is codec/single_pass_file.cpp's.
#include <algorithm>
#include <vector>

#include "lib/mojette/inverse.hpp"
#include "single/driver.hpp"
#include "single/predictor_inverse.hpp"
#include "single/rule_inverse.hpp"
#include "vocabulary/file_coder.hpp"

namespace single {

// A coder's run on a P by Q image, as its program makes it, with no output.
template <typename Program>
struct FileRun {
    Outputs outputs = Outputs::Silent();
    mojette::CoderResult result;
    Run run;

    FileRun(int P, int Q, int N, int mode) : run{{}, Geometry(P, Q, N, mode), mode, outputs, result} {}

    static mojette::RunGeometry Geometry(int P, int Q, int N, int mode) {
        Arguments a;
        a.P = P;
        a.Q = Q;
        a.N = N;
        a.type = mode;
        CheckArguments<Program>(a);
        return GeometryOf<Program>(a, Reporter::Silent());
    }
    int rows(int mode) const { return run.geometry.rows() - (mode == 0 ? Program::intraRowsLess : 0); }
    ProjectionBuffer buffer(int* cells, int mode) const {
        const mojette::RunGeometry& g = run.geometry;
        return ProjectionBuffer(cells, g.params.data(), g.N, rows(mode), g.slotStride);
    }
};

template <typename Program>
mojette::FileLayout FileLayoutOf(int mode, int P, int Q, int N) {
    const FileRun<Program> s(P, Q, N, mode);
    const ProjectionBuffer b = s.buffer(nullptr, mode);
    mojette::FileLayout layout;
    layout.N = N;
    layout.stride = b.maxBins();
    for (int i = 0; i < N; ++i) {
        layout.bins.push_back(b.param(i).bins);
        layout.rowLengths.push_back(AbsoluteRowLength(b.param(i)));
    }
    layout.sideCells = mode == 1 ? Program::inverse().interLeftoverCount(b, P) : IntraLeftoverCount(b);
    layout.largestCell = 255L * s.run.geometry.rows();
    layout.mapped = Program::mapsResiduals;
    layout.choices = mode == 1 && Program::inverse().interChoices != nullptr;
    if (mode == 1 && Program::inverse().interTransformed) {
        const BinRange range = TransformedBinsOf(b);
        layout.smallestCell = range.lowest;
        layout.largestCell = range.highest;
    }
    return layout;
}

template <typename Program>
void FilePredict(int mode, const int* pixels, int P, int Q, int N, std::vector<int>& slots, std::vector<int>& side) {
    FileRun<Program> s(P, Q, N, mode);
    Allocate(s.run);
    std::copy(pixels, pixels + s.run.geometry.pixels(), s.run.image.begin());
    Project<Program>(s.run, s.run.projections.data());
    const ProjectionBuffer projected = s.buffer(s.run.projections.data(), mode);
    if (mode == 1) {
        const auto inverse = Program::inverse();
        side = inverse.interLeftovers(projected, P);
        std::vector<int> truth;
        if (inverse.interChoices) truth = s.run.projections;
        CallPredictor<Program>(Program::inter, s.run, s.rows(mode));
        if (inverse.interChoices) {
            // The file's buffer: the residuals over the bins, the projection's cells past them.
            std::vector<int> coded = truth;
            const ProjectionBuffer residuals = s.buffer(s.run.projections.data(), mode);
            for (int i = 0; i < N; ++i) {
                const long start = residuals.slotStart(i);
                std::copy_n(residuals.cells() + start, residuals.param(i).bins, coded.data() + start);
            }
            // An image whose residuals do not decode has no choices to find:
            // the codec's own decoding of the file refuses it.
            try {
                const std::vector<int> choices = inverse.interChoices(s.buffer(coded.data(), mode), P, side,
                                                                      s.buffer(truth.data(), mode));
                side.insert(side.end(), choices.begin(), choices.end());
            } catch (const FatalError&) {
            }
        }
    } else {
        side = IntraLeftovers(projected);
        CallPredictor<Program>(Program::intra, s.run, s.rows(mode));
    }
    slots = std::move(s.run.projections);
}

template <typename Program>
void FileBlank(int mode, int P, int Q, int N, std::vector<int>& slots) {
    FileRun<Program> s(P, Q, N, mode);
    Allocate(s.run);
    Project<Program>(s.run, s.run.projections.data());
    slots = std::move(s.run.projections);
}

template <typename Program>
std::vector<int> FileRebuild(int mode, int P, int Q, int N, std::vector<int>& slots, const std::vector<int>& side) {
    const FileRun<Program> s(P, Q, N, mode);
    const ProjectionBuffer buffer = s.buffer(slots.data(), mode);
    if (mode == 1) {
        Program::inverse().inter(buffer, P, side);
    } else {
        Program::inverse().intra(buffer, P, side);
    }
    std::vector<ProjParam> params = s.run.geometry.params;
    std::vector<int> image(static_cast<std::size_t>(s.run.geometry.pixels()), 0);
    InvMojetteProjectConstQ(image.data(), buffer.cells(), N, buffer.maxBins(), params.data(), P, Q,
                            LineSink::Silent());
    return image;
}

template <typename Program>
const mojette::FileCoder* FileCoderOf() {
    if constexpr (requires { Program::inverse(); }) {
        static const mojette::FileCoder coder{Program::inverse().inter != nullptr, &FileLayoutOf<Program>,
                                              &FilePredict<Program>, &FileBlank<Program>, &FileRebuild<Program>};
        return &coder;
    } else {
        return nullptr;
    }
}

}  // namespace single
