#pragma once
// The comma-separated tables of a results folder, as RFC 4180 has them: a
// field holding a comma, a quote or a line end is quoted, its quotes doubled,
// and every record ends in '\n'. A line end inside a quoted field stays, so
// that every name reads back as it was written.
#include <string>
#include <string_view>
#include <vector>

namespace sweep {

using Record = std::vector<std::string>;

// The text of `fields` as one record, '\n' included.
std::string CsvLine(const Record& fields);

struct CsvTable {
    Record header;
    std::vector<Record> rows;
};

// The table of `text`: its first record is the header. A last record
// without its '\n' (a write cut short), a record that is not well formed
// (it is skipped up to the next line end) and one of another field count
// than the header's are dropped: what is left is every record written whole.
CsvTable ParseCsv(std::string_view text);

// The table of the file `path`; a missing file gives an empty table.
CsvTable ReadCsv(const std::string& path);

// Writes the table to `path` through a temporary file renamed over it, so
// that the file is whole at every moment. Throws FatalError on failure.
void WriteCsv(const std::string& path, const CsvTable& table);

}  // namespace sweep
