/*
 * Turns the command line's paths and number lists into the fixed list of runs of a sweep, and
 * names those runs. ExpandInputs resolves the paths, ImageNames derives a name for each at the
 * same index, and BuildTasks crosses the plan's lists into tasks that point back into it by image
 * index. A run's position in the list decides its shard, so the order has to come out the same for
 * all the shards of a sweep.
 */
#include "sweep/plan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "input/image_input.hpp"
#include "lib/fatal.hpp"

namespace sweep {

std::vector<Task> BuildTasks(const Plan& plan) {
    std::vector<Task> tasks;
    for (int i = 0; i < static_cast<int>(plan.images.size()); ++i)
        for (mojette::Coder coder : plan.coders) {
            // A coder takes either rounds or a mode, so one loop serves both and modeOrRounds
            // holds whichever applies. Modes 0,1 with N 2,3 give the runs 0/2, 0/3, 1/2, 1/3, in
            // that order.
            const std::vector<int>& forms = mojette::TakesRounds(coder) ? plan.rounds : plan.modes;
            for (int form : forms)
                for (int N : plan.ns) tasks.push_back({i, coder, form, N});
        }
    return tasks;
}

std::string ModeField(const Task& task) {
    if (mojette::TakesRounds(task.coder)) return "";
    return task.modeOrRounds == 0 ? "intra" : "inter";
}

std::string RoundsField(const Task& task) {
    return mojette::TakesRounds(task.coder) ? std::to_string(task.modeOrRounds) : "";
}

std::string RunKey(const std::string& image, const std::string& coder, const std::string& mode,
                   const std::string& rounds, const std::string& N) {
    // Without a separator, rounds 1 with N 12 and rounds 11 with N 2 would both end in 112 and
    // share a key.
    const char separator = '\x1f';
    return image + separator + coder + separator + mode + separator + rounds + separator + N;
}

std::string RunKey(const Plan& plan, const Task& task) {
    return RunKey(plan.images[task.image], mojette::CoderName(task.coder), ModeField(task), RoundsField(task),
                  std::to_string(task.N));
}

bool ParseIntList(const std::string& text, int lowest, int highest, std::vector<int>* values) {
    std::set<int> chosen;
    std::size_t start = 0;
    if (text.empty()) return false;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long a = 0, b = 0;
        char extra = 0;
        // The trailing %c catches leftovers: "2-12" yields 2 and is a range, while "2-12x" yields
        // 3, goes on to the single-number scan, yields 2 there and is refused. An empty item, as
        // after a final comma, fails both scans.
        int got = std::sscanf(item.c_str(), "%ld-%ld%c", &a, &b, &extra);
        if (got != 2) {
            got = std::sscanf(item.c_str(), "%ld%c", &a, &extra);
            if (got != 1) return false;
            b = a;
        }
        // %ld also accepts leading blanks and a sign, so the first character has to be a digit.
        if (item.empty() || !(item[0] >= '0' && item[0] <= '9')) return false;
        if (a > b || a < lowest || b > highest) return false;
        for (long v = a; v <= b; ++v) chosen.insert(static_cast<int>(v));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    values->assign(chosen.begin(), chosen.end());
    return true;
}

namespace {

bool HasImageExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "pgm" || ext == "pnm" || ext == "ppm" || ext == "png";
}

}  // namespace

std::vector<std::string> ExpandInputs(const std::vector<std::string>& paths) {
    std::vector<std::string> images;
    for (const std::string& path : paths) {
        struct stat status {};
        // A path that is not there stays: its row tells the reader's error.
        if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            images.push_back(path);
            continue;
        }
        DIR* dir = opendir(path.c_str());
        if (!dir) Fatal("ERROR: the folder %s could not be read: %s.\n", path.c_str(), std::strerror(errno));
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            names.push_back(name);
        }
        closedir(dir);
        // readdir promises no order; without the sort, run indexes could differ between shards.
        std::sort(names.begin(), names.end());
        const std::string prefix = path.back() == '/' ? path : path + "/";
        for (const std::string& name : names) {
            const std::string file = prefix + name;
            struct stat fileStatus {};
            if (stat(file.c_str(), &fileStatus) != 0 || !S_ISREG(fileStatus.st_mode)) continue;
            if (HasImageExtension(name) || LooksLikeImage(file)) images.push_back(file);
        }
    }
    // An image named twice is swept once.
    std::vector<std::string> once;
    // Paths are compared as text, and the first mention keeps its place.
    std::set<std::string> seen;
    for (std::string& image : images)
        if (seen.insert(image).second) once.push_back(std::move(image));
    return once;
}

std::vector<std::string> ImageNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    std::map<std::string, int> uses;
    for (const std::string& path : paths) {
        const std::size_t slash = path.rfind('/');
        names.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
        ++uses[names.back()];
    }
    // Names are replaced only once all uses are counted, so that the first of two equal names is
    // caught too: a/x.pgm and b/x.pgm both stay whole, while c/y.pgm becomes y.pgm. A path ending
    // in a slash has an empty file name and also stays whole.
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (uses[names[i]] > 1 || names[i].empty()) names[i] = paths[i];
    return names;
}

}  // namespace sweep
