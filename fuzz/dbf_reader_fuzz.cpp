// dBASE table reader on arbitrary bytes (the first byte picks the text encoding): it must
// refuse them with a message or give no more rows than the bytes can hold, each with at
// most one value per field.
#include "core/json_writer.h"
#include "core/user_error.h"
#include "fuzz_support.h"
#include "services/shapefile/dbf_reader.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace formloom;

using formloom::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const DbfTextEncoding encoding = data[0] % 2 == 0 ? DbfTextEncoding::Latin1 : DbfTextEncoding::Utf8;
    const std::span<const std::uint8_t> table(data + 1, size - 1);
    DbfData read;
    try {
        read = readDbf(table, encoding);
    } catch (const UserError&) {
        return 0;
    }
    require(read.rows.size() <= table.size());
    for (const MapAttributes& row : read.rows) {
        require(row.size() <= static_cast<std::size_t>(read.fieldNames.size()));
        // Values never hold NaN or infinities, so every row can be written.
        JsonWriter out;
        row.toJson(out);
    }
    return 0;
}
