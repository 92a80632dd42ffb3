// KVX package reader on arbitrary input. An even first byte takes the rest as the archive
// itself; an odd one as the texts of "manifest.json" and of one data file "a.json"
// (separated by the first zero byte), packed into an archive, so the fuzzer reaches the
// JSON reading directly. The reader must refuse the input with a message or give layers
// that the writer packs again (unless their labels name a field they lack) and that read
// back as the same number of layers. The layers read also go through the native map
// stream packer in both display modes. The feature reader refuses a data file's text exactly
// when the whole-text parse does, with the same message, and the list entries found on all
// cores (in chunks of a few bytes here) are those the one-thread scan finds whenever they
// and the object around them parse. The text handed to the stream reader in pieces gives
// what the whole text gives whenever the stream gives anything.
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/user_error.h"
#include "fuzz_support.h"
#include "services/kvx/feature_list_scan.h"
#include "services/kvx/kvx_feature_reader.h"
#include "services/kvx/zip_archive.h"
#include "services/kvx_package_service.h"
#include "services/native_map_stream_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
    // Slices of a few dozen bytes, so the data file is listed in many of them.
    ZipWriter zip(platform::ThreadPool::processPool(), 16 + size % 48);
    zip.add("a.json", dataFile, 0);
    zip.add("manifest.json", input.substr(0, split), 0);
    return zip.finish();
}

// Whether `text` parses as an entry of a list: as a document, and not starting with the byte
// order mark that a document may start with.
bool parses(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        return false;
    try {
        (void)parseJson(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        return true;
    } catch (const JsonParseError&) {
        return false;
    }
}

// Entries the chunked scan finds, when they and the rest of the object parse, are exactly
// those of the one-thread scan.
void checkListScan(std::string_view text)
{
    JsonListLayout parallel;
    if (!locateJsonListInParallel(text, "features", parallel, platform::ThreadPool::processPool(), 3, 0))
        return;
    for (const JsonListLayout::Entry& entry : parallel.entries) {
        if (!parses(text.substr(entry.begin, entry.end - entry.begin)))
            return;
    }
    const std::string rest =
        std::string(text.substr(0, parallel.open)) + "[]" + std::string(text.substr(parallel.close + 1));
    if (!parses(rest))
        return;
    JsonListLayout serial;
    require(locateJsonList(text, "features", serial));
    require(serial.open == parallel.open && serial.close == parallel.close &&
            serial.entries.size() == parallel.entries.size());
    for (std::size_t i = 0; i < serial.entries.size(); ++i)
        require(serial.entries[i].begin == parallel.entries[i].begin &&
                serial.entries[i].end == parallel.entries[i].end);
}

// The features as their JSON texts, in order.
std::vector<std::string> writtenFeatures(KvxFeatureReader& reader)
{
    std::vector<std::string> texts;
    for (const MapFeaturePointer& feature : reader.takeFeatures()) {
        JsonWriter out;
        feature->toJson(out);
        texts.emplace_back(out.text());
    }
    return texts;
}

// The text handed to the stream reader in pieces of a few bytes, copied or lying in a block
// as a package member inflates into one, gives, when it gives anything, what the reader of
// the whole text gives, which then does not refuse it.
void checkFeatureStream(std::string_view text)
{
    KvxFeatureStream stream(std::nullopt, 0);
    const std::size_t piece = 1 + text.size() % 7;
    // Each piece is written into the block just before it is handed over, as a slice inflates.
    const std::shared_ptr<TextBlock> block = text.size() % 2 == 0 ? TextBlock::make(text.size()) : nullptr;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        const std::size_t size = std::min(piece, text.size() - at);
        if (block) {
            block->prepareUpTo(at + size);
            std::memcpy(block->data() + at, text.data() + at, size);
        }
        if (!(block ? stream.add(std::string_view(block->data() + at, size), block) : stream.add(text.substr(at, piece))))
            return;
    }
    std::optional<KvxFeatureReader> streamed = stream.finish();
    if (!streamed)
        return;
    KvxFeatureReader whole(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), std::nullopt);
    require(streamed->isObject() == whole.isObject() && streamed->hasBadId() == whole.hasBadId() &&
            streamed->geometryType() == whole.geometryType());
    require(writtenFeatures(*streamed) == writtenFeatures(whole));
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
    checkListScan(text);
    checkFeatureStream(text);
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
