// The runner's table reader, as --resume and merge read results.csv and
// baselines.csv, fed any bytes: every row it keeps has the header's width,
// and the table written again reads back as the same table, so that what
// --resume matches is what was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sweep/csv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const sweep::CsvTable table = sweep::ParseCsv(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const sweep::Record& row : table.rows)
        if (row.size() != table.header.size()) std::abort();
    if (table.header.empty()) {
        if (!table.rows.empty()) std::abort();
        return 0;
    }
    std::string again = sweep::CsvLine(table.header);
    for (const sweep::Record& row : table.rows) again += sweep::CsvLine(row);
    const sweep::CsvTable back = sweep::ParseCsv(again);
    if (back.header != table.header || back.rows != table.rows) std::abort();
    return 0;
}
