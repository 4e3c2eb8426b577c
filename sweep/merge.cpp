#include <map>

#include "lib/fatal.hpp"
#include "sweep/folder.hpp"
#include "sweep/rows.hpp"
#include "sweep/runner.hpp"

namespace sweep {

int RunMerge(const CommandLine& line, std::FILE* summary) {
    const Options& o = line.options;
    std::vector<Meta> metas(o.inputs.size());
    std::map<int, std::string> shardFolder;
    for (std::size_t k = 0; k < o.inputs.size(); ++k) {
        std::string folder = o.inputs[k];
        if (folder.back() != '/') folder += '/';
        std::string why;
        if (!ReadMeta(folder + "meta.json", &metas[k], &why))
            Fatal("ERROR: %smeta.json cannot be merged: %s.\n", folder.c_str(), why.c_str());
        const Meta& m = metas[k];
        if (!m.finished)
            Fatal("ERROR: %s holds an unfinished sweep: finish it with --resume first.\n", o.inputs[k].c_str());
        const Meta& first = metas[0];
        if (m.shards != first.shards || m.plan.images != first.plan.images || m.plan.coders != first.plan.coders ||
            m.plan.modes != first.plan.modes || m.plan.ns != first.plan.ns || m.plan.rounds != first.plan.rounds ||
            m.plan.baselines != first.plan.baselines)
            Fatal("ERROR: %s and %s hold shards of different sweeps.\n", o.inputs[0].c_str(), o.inputs[k].c_str());
        const auto [it, fresh] = shardFolder.emplace(m.shard, o.inputs[k]);
        if (!fresh)
            Fatal("ERROR: shard %d/%d is given twice: %s and %s.\n", m.shard, m.shards, it->second.c_str(),
                  o.inputs[k].c_str());
    }
    const Meta& first = metas[0];
    for (int K = 1; K <= first.shards; ++K)
        if (!shardFolder.count(K)) Fatal("ERROR: shard %d/%d is missing.\n", K, first.shards);

    const Plan& plan = first.plan;
    const std::vector<Task> tasks = BuildTasks(plan);
    std::vector<Record> results, baselines;
    std::map<std::string, std::string> seen;  // run key -> folder
    for (std::size_t k = 0; k < o.inputs.size(); ++k) {
        std::string folder = o.inputs[k];
        if (folder.back() != '/') folder += '/';
        CsvTable r = ReadCsv(folder + "results.csv"), b = ReadCsv(folder + "baselines.csv");
        if (r.header != ResultHeader()) Fatal("ERROR: %sresults.csv is missing or not a table of this runner.\n", folder.c_str());
        for (Record& row : r.rows) {
            const auto [it, fresh] = seen.emplace(RowKey(row), o.inputs[k]);
            if (!fresh)
                Fatal("ERROR: the run %s %s %s%s N = %s is in both %s and %s.\n", row[kImage].c_str(),
                      row[kCoder].c_str(), row[kMode].c_str(), row[kRounds].empty() ? "" : (row[kRounds] + " rounds").c_str(),
                      row[kN].c_str(), it->second.c_str(), o.inputs[k].c_str());
            results.push_back(std::move(row));
        }
        for (Record& row : b.rows) baselines.push_back(std::move(row));
    }
    for (const Task& t : tasks) {
        if (seen.count(RunKey(plan, t)) || seen.count(ErrorKey(plan.images[t.image]))) continue;
        Fatal("ERROR: the run %s %s %s%s N = %d is in none of the shards.\n", plan.images[t.image].c_str(),
              mojette::CoderName(t.coder), ModeField(t).c_str(),
              RoundsField(t).empty() ? "" : (RoundsField(t) + " rounds").c_str(), t.N);
    }
    MakeFolders(o.out.substr(0, o.out.size() - 1));
    Meta meta;
    meta.command.push_back("mojette-sweep");
    meta.command.insert(meta.command.end(), line.arguments.begin(), line.arguments.end());
    meta.start = first.start;
    for (const Meta& m : metas) meta.start = std::min(meta.start, m.start);
    // The shards ran on machines of their own: their counts side by side.
    meta.cores = meta.jobs = meta.threadsPerRun = std::vector<int>(first.shards, 0);
    for (const Meta& m : metas) {
        if (m.shard < 1 || m.shard > first.shards) continue;
        meta.cores[m.shard - 1] = m.cores.empty() ? 0 : m.cores[0];
        meta.jobs[m.shard - 1] = m.jobs.empty() ? 0 : m.jobs[0];
        meta.threadsPerRun[m.shard - 1] = m.threadsPerRun.empty() ? 0 : m.threadsPerRun[0];
    }
    meta.plan = plan;
    meta.runs = meta.runsTotal = static_cast<long>(tasks.size());
    meta.finished = true;
    meta.merged = o.inputs;
    WriteResultsFolder(o.out, plan, meta, std::move(results), std::move(baselines), summary);
    return 0;
}

}  // namespace sweep
