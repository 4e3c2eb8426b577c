#include "sweep/csv.hpp"

#include <fstream>
#include <sstream>

#include "sweep/safe_files.hpp"

namespace sweep {

std::string CsvLine(const Record& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    line += '\n';
    return line;
}

namespace {

// Reads the record that starts at `*at`. Returns false when it is not well
// formed or not ended by '\n' (then `*at` is past the line end that follows
// the fault, or at the end of the text).
bool NextRecord(std::string_view text, std::size_t* at, Record* fields) {
    fields->clear();
    std::size_t i = *at;
    auto skipLine = [&] {
        const std::size_t end = text.find('\n', i);
        *at = end == std::string_view::npos ? text.size() : end + 1;
        return false;
    };
    for (;;) {
        std::string field;
        if (i < text.size() && text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return skipLine();  // unterminated quote: a write cut short
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '"') field += text[i++];
            if (i < text.size() && text[i] == '"') return skipLine();
            // A line end written as "\r\n" reads as '\n'.
            if (i < text.size() && text[i] == '\n' && !field.empty() && field.back() == '\r') field.pop_back();
        }
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        fields->push_back(std::move(field));
        if (i >= text.size()) {
            *at = i;
            return false;  // no '\n': cut short
        }
        if (text[i] == '\n') {
            *at = i + 1;
            return true;
        }
        if (text[i] != ',') return skipLine();
        ++i;
    }
}

}  // namespace

CsvTable ParseCsv(std::string_view text) {
    CsvTable table;
    std::size_t at = 0;
    bool first = true;
    Record fields;
    while (at < text.size()) {
        if (!NextRecord(text, &at, &fields)) continue;
        if (first) {
            table.header = std::move(fields);
            first = false;
        } else if (fields.size() == table.header.size()) {
            table.rows.push_back(std::move(fields));
        }
    }
    return table;
}

CsvTable ReadCsv(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream all;
    all << in.rdbuf();
    return ParseCsv(all.str());
}

void WriteCsv(const std::string& path, const CsvTable& table) {
    std::string text = CsvLine(table.header);
    for (const Record& row : table.rows) text += CsvLine(row);
    ReplaceFile(path, text);
}

}  // namespace sweep
