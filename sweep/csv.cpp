#include "sweep/csv.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lib/fatal.hpp"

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
            line += (c == '\n' || c == '\r') ? ' ' : c;
        }
        line += '"';
    }
    line += '\n';
    return line;
}

bool ParseCsvLine(std::string_view line, Record* fields) {
    fields->clear();
    std::size_t i = 0;
    for (;;) {
        std::string field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size()) return false;  // unterminated quote
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (i < line.size() && line[i] != ',') return false;
        } else {
            while (i < line.size() && line[i] != ',') {
                if (line[i] == '"') return false;
                field += line[i++];
            }
        }
        fields->push_back(std::move(field));
        if (i >= line.size()) return true;
        ++i;  // the comma
    }
}

CsvTable ReadCsv(const std::string& path) {
    CsvTable table;
    std::ifstream in(path, std::ios::binary);
    if (!in) return table;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // cut short
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        Record fields;
        if (!ParseCsvLine(line, &fields)) continue;
        if (first) {
            table.header = std::move(fields);
            first = false;
        } else if (fields.size() == table.header.size()) {
            table.rows.push_back(std::move(fields));
        }
    }
    return table;
}

void WriteCsv(const std::string& path, const CsvTable& table) {
    const std::string temporary = path + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) Fatal("ERROR: %s could not be written: %s.\n", temporary.c_str(), std::strerror(errno));
    std::string text = CsvLine(table.header);
    for (const Record& row : table.rows) text += CsvLine(row);
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) Fatal("ERROR: %s could not be written.\n", temporary.c_str());
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        Fatal("ERROR: %s could not be replaced: %s.\n", path.c_str(), std::strerror(errno));
}

}  // namespace sweep
