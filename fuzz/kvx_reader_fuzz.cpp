// KVX package reader on arbitrary input. An even first byte takes the rest as the archive
// itself; an odd one as the texts of "manifest.json" and of one data file "a.json"
// (separated by the first zero byte), packed into an archive, so the fuzzer reaches the
// JSON reading directly. The reader must refuse the input with a message or give layers
// that the writer packs again (unless their labels name a field they lack) and that read
// back as the same number of layers. The layers read also go through the native map
// stream packer in both display modes. The feature reader refuses a data file's text exactly
// when the whole-text parse does, with the same message.
#include "core/json_reader.h"
#include "core/user_error.h"
#include "fuzz_support.h"
#include "services/kvx/kvx_feature_reader.h"
#include "services/kvx/zip_archive.h"
#include "services/kvx_package_service.h"
#include "services/native_map_stream_writer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace formloom;

using formloom::fuzz::require;

namespace {

QByteArray packageOf(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        return QByteArray(input.data(), static_cast<qsizetype>(input.size()));
    const std::size_t split = std::min(input.find('\0'), input.size());
    const std::string_view dataFile = split < input.size() ? input.substr(split + 1) : std::string_view();
    ZipWriter zip;
    zip.add("a.json", dataFile, 0);
    zip.add("manifest.json", input.substr(0, split), 0);
    return zip.finish();
}

// The feature reader and parseJson agree on whether `text` is malformed, and why.
void checkFeatureReader(std::string_view text)
{
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    QString whole;
    try {
        (void)parseJson(bytes);
    } catch (const JsonParseError& error) {
        whole = error.message();
    }
    QString read;
    try {
        KvxFeatureReader(bytes, std::nullopt);
    } catch (const JsonParseError& error) {
        read = error.message();
    }
    require(read == whole);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 1) {
        const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
        const std::size_t split = input.find('\0');
        if (split != std::string_view::npos)
            checkFeatureReader(input.substr(split + 1));
    }
    const QByteArray package = packageOf(data, size);
    std::vector<MapLayerSource> layers;
    try {
        layers = KvxPackageService::decodePackage(package, QStringLiteral("fuzz.kvx"), KvxGeometry::DisplaySimplified);
        require(KvxPackageService::decodePackage(package, QStringLiteral("fuzz.kvx"), KvxGeometry::Full).size() ==
                layers.size());
    } catch (const UserError&) {
        return 0;
    }
    if (layers.empty())
        return 0;
    NativeMapStreamWriter::packLayers(layers, false);
    NativeMapStreamWriter::packLayers(layers, true);
    QByteArray again;
    try {
        again = KvxPackageService().encodePackage(layers, QStringLiteral("fuzz"), DateTime());
    } catch (const KvxStateError&) {
        return 0;
    }
    require(KvxPackageService::decodePackage(again, QStringLiteral("fuzz.kvx"), KvxGeometry::Full).size() ==
            layers.size());
    return 0;
}
