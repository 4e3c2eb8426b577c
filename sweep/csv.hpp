#pragma once
// The comma-separated tables of a results folder: RFC 4180 quoting (a field
// holding a comma, a quote or a line end is quoted, quotes doubled), one
// record a line, every record ending in '\n'.
#include <string>
#include <string_view>
#include <vector>

namespace sweep {

using Record = std::vector<std::string>;

// The line of `fields`, '\n' included. Line ends inside a field become spaces,
// so that a record is always one line.
std::string CsvLine(const Record& fields);

// False when `line` (without its '\n') is not a well-formed record.
bool ParseCsvLine(std::string_view line, Record* fields);

struct CsvTable {
    Record header;
    std::vector<Record> rows;
};

// The table of `path`; a missing file gives an empty table. A last line
// without its '\n' (a write cut short) and lines of another field count than
// the header's are dropped: what is left is every record written whole.
CsvTable ReadCsv(const std::string& path);

// Writes the table to `path` through a temporary file renamed over it, so
// that the file is whole at every moment. Throws FatalError on failure.
void WriteCsv(const std::string& path, const CsvTable& table);

}  // namespace sweep
