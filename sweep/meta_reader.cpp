/*
 * Turns the text of a meta.json into a Meta and tells in what two of them differ. ReadMeta loads
 * the file and hands it to ParseMeta, which draws the fields out of the parsed object through a
 * MetaFields. That object keeps the first fault, after which its readers change nothing more, so
 * ParseMeta can read field after field without testing each one. The Meta is filled along the way,
 * so after a false result it may be partly written and must not be used.
 */
#include "sweep/meta_reader.hpp"

#include <climits>
#include <cmath>
#include <set>

#include "sweep/json.hpp"

namespace sweep {

namespace {

// The fields of one meta.json, each read once with its own checks; the first
// fault found is the reason given.
class MetaFields {
public:
    // Keeps only a reference, so the JsonObject must outlive this object.
    explicit MetaFields(const JsonObject& o) : o_(o) {}

    const std::string& why() const { return why_; }
    bool ok() const { return why_.empty(); }

    void text(const char* key, std::string* out, bool required = true) {
        // A null result means an earlier fault, a new one or an optional field that is absent; in
        // each case `out` keeps its value.
        const JsonValue* v = find(key, JsonValue::Kind::string, required);
        if (v) *out = v->text;
    }
    void texts(const char* key, std::vector<std::string>* out, bool required = true) {
        const JsonValue* v = find(key, JsonValue::Kind::array, required);
        if (!v) return;
        out->clear();
        for (const JsonValue& item : v->items) {
            if (item.kind != JsonValue::Kind::string) return fault(std::string("its ") + key + " are not all strings");
            out->push_back(item.text);
        }
    }
    // A whole number from `lowest` to `highest`, checked as a double before
    // it becomes an integer.
    template <typename Int>
    void whole(const char* key, double lowest, double highest, Int* out) {
        const JsonValue* v = find(key, JsonValue::Kind::number, true);
        // The order matters: converting a double that does not fit the integer type is undefined
        // behaviour.
        if (v && !inRange(*v, lowest, highest, key)) return;
        if (v) *out = static_cast<Int>(v->number);
    }
    // Whole numbers in increasing order, as the command line gives them.
    void wholes(const char* key, double lowest, double highest, std::vector<int>* out) {
        const JsonValue* v = find(key, JsonValue::Kind::array, true);
        if (!v) return;
        out->clear();
        for (const JsonValue& item : v->items) {
            if (!inRange(item, lowest, highest, key)) return;
            const int value = static_cast<int>(item.number);
            // Equal neighbours are refused too: 2, 3, 3 stops at the second 3.
            if (!out->empty() && value <= out->back()) return fault(std::string("its ") + key + " is out of order");
            out->push_back(value);
        }
    }
    // A sweep's count as one number, a merge's as a list, shard by shard;
    // absent (a folder written before it was recorded) leaves `out` as it is.
    void counts(const char* key, double lowest, double highest, std::vector<int>* out) {
        // Two kinds are allowed here, so the field is looked up directly instead of through
        // find(), and the test for an earlier fault has to be made here as well.
        if (!ok()) return;
        const auto it = o_.find(key);
        if (it == o_.end()) return;
        if (it->second.kind == JsonValue::Kind::number) {
            if (inRange(it->second, lowest, highest, key)) *out = {static_cast<int>(it->second.number)};
            return;
        }
        // Reached for every kind but a number; find() refuses whatever is not an array.
        const JsonValue* v = find(key, JsonValue::Kind::array, true);
        if (!v) return;
        out->clear();
        for (const JsonValue& item : v->items) {
            if (!inRange(item, lowest, highest, key)) return;
            out->push_back(static_cast<int>(item.number));
        }
        if (out->empty()) fault(std::string("its ") + key + " is out of range");
    }
    void flag(const char* key, bool* out) {
        const JsonValue* v = find(key, JsonValue::Kind::boolean, true);
        if (v) *out = v->boolean;
    }
    // An empty `why_` is what ok() takes for success, so a reason must never be empty. Later
    // faults are dropped, which leaves the first as the one reported.
    void fault(std::string why) {
        if (why_.empty()) why_ = std::move(why);
    }

private:
    const JsonValue* find(const char* key, JsonValue::Kind kind, bool required) {
        if (!ok()) return nullptr;
        const auto it = o_.find(key);
        if (it != o_.end() && it->second.kind == kind) return &it->second;
        // An optional field may be absent, but when present it must have the right kind: a number
        // or a null as `end` is refused.
        if (required || it != o_.end()) fault("it is not the meta.json of a sweep");
        return nullptr;
    }
    bool inRange(const JsonValue& v, double lowest, double highest, const char* key) {
        // List items come here with their kind unchecked, so it is tested first. Comparing with
        // floor() refuses fractions such as 2.5.
        if (v.kind == JsonValue::Kind::number && v.number >= lowest && v.number <= highest &&
            v.number == std::floor(v.number))
            return true;
        fault(std::string("its ") + key + " is out of range");
        return false;
    }

    const JsonObject& o_;
    std::string why_;
};

}  // namespace

bool ParseMeta(const std::string& text, Meta* m, std::string* why) {
    JsonObject o;
    if (!ParseJsonObject(text, &o)) {
        *why = "it is no JSON object the runner can read";
        return false;
    }
    MetaFields f(o);
    std::string program;
    f.text("program", &program);
    // Checked before the other fields, so that another program's file is named as such and not
    // blamed for a missing field.
    if (f.ok() && program != "mojette-sweep") f.fault("it is not the meta.json of a sweep");
    std::vector<std::string> coders, modes;
    const double most = 9007199254740992.0;  // 2^53: every whole double below it is exact
    f.text("version", &m->version);
    f.texts("command", &m->command);
    f.text("start", &m->start, false);
    f.text("end", &m->end, false);
    f.counts("cores", 1, 1 << 20, &m->cores);
    f.counts("jobs", 1, 1 << 20, &m->jobs);
    f.counts("threads_per_run", 1, 1 << 20, &m->threadsPerRun);
    f.whole("shards", 1, INT_MAX, &m->shards);
    f.whole("shard", 1, INT_MAX, &m->shard);
    f.whole("runs", 0, most, &m->runs);
    f.whole("runs_total", 0, most, &m->runsTotal);
    f.flag("finished", &m->finished);
    f.texts("images", &m->plan.images);
    f.texts("coders", &coders);
    f.texts("modes", &modes);
    f.wholes("n", 1, 1 << 20, &m->plan.ns);
    f.wholes("rounds", 0, 1000, &m->plan.rounds);
    f.texts("merged", &m->merged, false);
    f.texts("image_paths", &m->plan.paths, false);
    // Folders written before the standard coders' settings were recorded ran the defaults.
    m->plan.baselines.jxlEffort = 7;
    std::string pngEffort;
    // whole() demands its key, so it is called only when the key is there; otherwise the 7 set
    // above stays.
    if (o.count("jxl_effort")) f.whole("jxl_effort", 1, 9, &m->plan.baselines.jxlEffort);
    f.text("png_effort", &pngEffort, false);
    // Only the exact word turns the search on; an absent field leaves the text empty and so gives
    // false.
    m->plan.baselines.pngSearch = pngEffort == "search";
    // whole() knows only fixed bounds, so limits that depend on another field are tested here,
    // once both are read.
    if (f.ok() && m->shard > m->shards) f.fault("its shard is out of range");
    if (f.ok() && m->runs > m->runsTotal) f.fault("its runs is out of range");
    // A set drops repeats: three names with one repeated give 2 against 3. The merge finds an
    // image's first run by its name, so a repeated name would be ambiguous.
    if (f.ok() && std::set<std::string>(m->plan.images.begin(), m->plan.images.end()).size() != m->plan.images.size())
        f.fault("it names an image twice");
    // The caller's Meta may already hold coders, and the loop only appends.
    m->plan.coders.clear();
    for (const std::string& name : coders) {
        mojette::Coder c;
        if (!f.ok()) break;
        if (!mojette::CoderFromName(name, &c)) {
            f.fault("it names an unknown coder " + name);
            break;
        }
        for (mojette::Coder seen : m->plan.coders)
            if (seen == c) f.fault("it names the coder " + name + " twice");
        m->plan.coders.push_back(c);
    }
    m->plan.modes.clear();
    for (const std::string& mode : modes) {
        // Intra is 0 and inter is 1, and the values must rise, so a repeated mode or inter before
        // intra is refused just as an unknown name is.
        const int value = mode == "intra" ? 0 : mode == "inter" ? 1 : -1;
        if (value < 0 || (!m->plan.modes.empty() && value <= m->plan.modes.back())) f.fault("its modes are not intra, inter");
        m->plan.modes.push_back(value);
    }
    *why = f.why();
    // On success the reason copied above is empty, so it also wipes an old text from `why`.
    return f.ok();
}

bool ReadMeta(const std::string& path, Meta* m, std::string* why) {
    std::string text;
    if (!ReadText(path, &text)) {
        *why = "it could not be read";
        return false;
    }
    return ParseMeta(text, m, why);
}

// Compares what defines the sweep and leaves out what may vary between its parts, such as cores,
// jobs, times and image paths. Lists must agree in order too. The texts are literals that callers
// put before "differ" in a message, so they are plural and need no freeing.
const char* PlanDifference(const Meta& a, const Meta& b, bool sameSlice) {
    if (a.version != b.version) return "suite versions";
    if (a.plan.images != b.plan.images) return "images";
    if (a.plan.coders != b.plan.coders) return "coders";
    if (a.plan.modes != b.plan.modes) return "modes";
    if (a.plan.ns != b.plan.ns) return "values of N";
    if (a.plan.rounds != b.plan.rounds) return "rounds";
    // With `sameSlice` a different shard count is already reported here, so the next test matters
    // only when the slices may differ.
    if (sameSlice && (a.shard != b.shard || a.shards != b.shards)) return "shards";
    if (a.shards != b.shards) return "shard counts";
    if (a.plan.baselines.jxlEffort != b.plan.baselines.jxlEffort ||
        a.plan.baselines.pngSearch != b.plan.baselines.pngSearch)
        return "standard coders' settings";
    return nullptr;
}

}  // namespace sweep
