#include "services/kvx/zip_archive.h"

#include "core/atomic_file.h"
#include "core/text_sink.h"
#include "support/no_free_thread_executor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace formloom;

namespace {

// Text that deflates to several slices: `size` bytes of numbers, repetitive but not constant.
// Numbers that do not repeat for a while, each ended by ';', to at least `size` bytes.
std::string numberText(std::size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += std::to_string(i * 7919 % 1000) + ';';
    return text;
}

std::string largeMember(std::size_t size = std::size_t(3) << 20)
{
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size)
        text += std::to_string(random() % 100000) + ',';
    return text;
}

void addMembers(ZipWriter& zip, const std::string& large)
{
    zip.add("layers/a.json", large, 1'714'558'830);
    zip.add("manifest.json", std::string_view("{\"signature\":\"KVX\"}"), 1'714'558'830);
}

// The failure of reading the first member whole, and whether it was read in pieces first
// (which a damaged member must not be); a sound member reads the same in pieces as whole.
QString readFailure(const QByteArray& archive, platform::Executor& executor)
{
    bool inPieces = false;
    try {
        ZipReader zip(archive, std::uint64_t(1) << 30, executor);
        QByteArray pieces;
        inPieces = zip.readInPieces(0, [&pieces](std::string_view piece, const auto&) {
            EXPECT_LE(piece.size(), ZipReader::kPieceSize);
            pieces.append(piece.data(), qsizetype(piece.size()));
            return true;
        });
        const QByteArray whole = zip.read(0);
        if (!inPieces || whole != pieces)
            return QStringLiteral("not the same in pieces");
    } catch (const UserError& error) {
        return error.message() + (inPieces ? QStringLiteral(" (read in pieces)") : QString());
    }
    return QStringLiteral("no failure");
}

// The archive with the bytes of its first member's deflate data changed by `change`, which
// is given the data's offset and size.
template <typename Change>
QByteArray withDamagedData(QByteArray archive, Change change)
{
    const qsizetype local = archive.indexOf("PK\x03\x04");
    const auto u16 = [&](qsizetype at) {
        return qsizetype(quint8(archive[at])) | qsizetype(quint8(archive[at + 1])) << 8;
    };
    const qsizetype dataAt = local + 30 + u16(local + 26) + u16(local + 28);
    const qsizetype size = u16(local + 18) | u16(local + 20) << 16;
    change(archive, dataAt, size);
    return archive;
}

quint32 u32At(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 | quint32(quint8(bytes[at + 2])) << 16 |
           quint32(quint8(bytes[at + 3])) << 24;
}

void putU32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = char((value >> (8 * k)) & 0xFF);
}

// The archive with the list of deflate slices in its first member's directory record
// changed by `change`, given the list's offset and size in the archive (its id just before).
template <typename Change>
QByteArray withListedSlices(QByteArray archive, Change change)
{
    const qsizetype record = archive.indexOf("PK\x01\x02");
    const auto u16 = [&](qsizetype at) {
        return qsizetype(quint8(archive[at])) | qsizetype(quint8(archive[at + 1])) << 8;
    };
    qsizetype at = record + 46 + u16(record + 28);
    const qsizetype end = at + u16(record + 30);
    for (; at + 4 <= end; at += 4 + u16(at + 2)) {
        if (u16(at) == 0x4c46) {
            change(archive, at + 4, u16(at + 2));
            return archive;
        }
    }
    ADD_FAILURE() << "no list of slices";
    return archive;
}

// The member read in pieces, joined, and the size of the largest piece (pieces do not
// reach across listed slices); nothing when it could not be read so.
struct ReadInPieces {
    std::string bytes;
    std::size_t largestPiece = 0;
};
std::optional<ReadInPieces> readInPieces(const QByteArray& archive, platform::Executor& executor)
{
    ZipReader zip(archive, std::uint64_t(1) << 30, executor);
    ReadInPieces read;
    if (!zip.readInPieces(0, [&read](std::string_view piece, const auto&) {
            EXPECT_LE(piece.size(), ZipReader::kPieceSize);
            read.bytes.append(piece);
            read.largestPiece = std::max(read.largestPiece, piece.size());
            return true;
        }))
        return std::nullopt;
    return read;
}

// Expects the first member of `archive` to list slices that inflate to `sizes`, and to read
// as `member` by them side by side.
void expectListedSlices(const QByteArray& archive, const std::vector<std::size_t>& sizes, const std::string& member)
{
    std::vector<std::size_t> listedSizes;
    withListedSlices(archive, [&](QByteArray& bytes, qsizetype at, qsizetype size) {
        for (qsizetype k = 0; k < size; k += 8)
            listedSizes.push_back(u32At(bytes, at + k));
    });
    EXPECT_EQ(listedSizes, sizes);
    const std::optional<ReadInPieces> listed = readInPieces(archive, platform::ThreadPool::processPool());
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->bytes == member);
}

// After adds that failed, `writer` takes a member as usual, and the archive holds that one alone.
void expectOnlyMemberAddedAfter(ZipWriter& writer)
{
    writer.add("other", std::string_view("kept"), 1'714'558'830);
    ZipReader zip(writer.finish(), std::uint64_t(1) << 30);
    ASSERT_EQ(zip.memberCount(), 1u);
    EXPECT_EQ(zip.memberName(0), "other");
}

} // namespace

TEST(ZipWriter, WritesTheSameBytesIntoAFileAsIntoMemory)
{
    const std::string large = largeMember();
    ZipWriter inMemory;
    addMembers(inMemory, large);
    const QByteArray bytes = inMemory.finish();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("p.kvx"));
    ZipWriter toFile;
    addMembers(toFile, large);
    writeFileAtomically(path, [&](QFileDevice& file) { toFile.finish(file); });
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);

    ZipReader zip(bytes, std::uint64_t(1) << 30);
    ASSERT_EQ(zip.memberCount(), 2u);
    EXPECT_EQ(zip.read(0).toStdString(), large);
    EXPECT_EQ(zip.read(1), QByteArray("{\"signature\":\"KVX\"}"));
}

TEST(ZipWriter, AMemberGivenInBatchesIsTheSameAsGivenWhole)
{
    // Slices of 64 bytes: batches that end inside a slice, on its end, or carry a slice over.
    constexpr std::size_t kSlice = 64;
    std::string text = numberText(1000);
    text.resize(1000);
    const std::vector<std::vector<std::size_t>> splits = {
        {}, {1000}, {64, 936}, {63, 1, 936}, {640, 360}, {1, 1, 998}, {100, 0, 900}, {128}, {64, 64}, {999, 1},
    };
    for (const std::vector<std::size_t>& split : splits) {
        std::size_t total = 0;
        for (const std::size_t size : split)
            total += size;
        const std::string member = text.substr(0, total);
        SCOPED_TRACE(testing::PrintToString(split));

        ZipWriter whole(platform::ThreadPool::processPool(), kSlice);
        whole.add("m", std::span<const std::string_view>(std::vector<std::string_view>{member}), 1'714'558'830);

        ZipWriter batched(platform::ThreadPool::processPool(), kSlice);
        std::size_t next = 0;
        std::size_t at = 0;
        batched.add(
            "m",
            [&]() -> std::vector<std::string> {
                if (next == split.size())
                    return {};
                // Each batch in two pieces, the second empty when the batch is short.
                const std::string batch = member.substr(at, split[next]);
                at += split[next++];
                return {batch.substr(0, batch.size() / 2), batch.substr(batch.size() / 2), std::string()};
            },
            1'714'558'830);
        EXPECT_EQ(batched.finish(), whole.finish());
    }

    // A batch that fails leaves nothing added.
    ZipWriter failing(platform::ThreadPool::processPool(), kSlice);
    int batches = 0;
    EXPECT_THROW(failing.add(
                     "m",
                     [&]() -> std::vector<std::string> {
                         if (++batches == 3)
                             throw std::runtime_error("no more");
                         return {text.substr(0, 100)};
                     },
                     1'714'558'830),
                 std::runtime_error);
    expectOnlyMemberAddedAfter(failing);
}

TEST(ZipWriter, AMemberWrittenInRunsIsTheirTextsJoinedInSlicesCutFromEachRunsStart)
{
    // Slices of 64 bytes: runs empty, shorter than a slice, exactly one, and of several.
    constexpr std::size_t kSlice = 64;
    std::string text = numberText(2000);
    struct Case {
        std::vector<std::size_t> runs;
        std::vector<std::size_t> order;
    };
    const std::vector<Case> cases = {
        {{0}, {}},
        {{10}, {}},
        {{64}, {}},
        {{200}, {}},
        {{10, 0, 64, 65}, {}},
        {{1, 1, 1}, {2, 0, 1}},
        {{640, 3, 129}, {1, 2, 0}},
        {{0, 0}, {1, 0}},
        {{1000, 1000}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.runs) + " in order " + testing::PrintToString(c.order));
        std::vector<std::size_t> starts{0};
        for (const std::size_t size : c.runs)
            starts.push_back(starts.back() + size);
        const std::string member = text.substr(0, starts.back());
        ZipWriter writer(platform::ThreadPool::processPool(), kSlice);
        writer.add(
            "m", c.runs.size(),
            [&](std::size_t run, std::string& room) {
                EXPECT_TRUE(room.empty());
                room = member.substr(starts[run], c.runs[run]);
            },
            1'714'558'830, c.order);
        const QByteArray archive = writer.finish();
        ZipReader zip(archive, std::uint64_t(1) << 30);
        EXPECT_EQ(zip.read(0).toStdString(), member);
        // The slices listed (for a member of more than one): each run's cut from its start, and
        // the member read by them side by side.
        std::vector<std::size_t> expected;
        for (const std::size_t size : c.runs) {
            for (std::size_t at = 0; at == 0 || at < size; at += kSlice)
                expected.push_back(std::min(kSlice, size - at));
        }
        if (expected.size() > 1)
            expectListedSlices(archive, expected, member);
    }

    // A run that fails leaves nothing added; so does an order that does not name every run.
    ZipWriter failing(platform::ThreadPool::processPool(), kSlice);
    EXPECT_THROW(failing.add(
                     "m", 20,
                     [&](std::size_t run, std::string& room) {
                         if (run == 13)
                             throw std::runtime_error("no more");
                         room = text.substr(0, 100);
                     },
                     1'714'558'830),
                 std::runtime_error);
    const std::vector<std::vector<std::size_t>> badOrders = {{0}, {0, 0}, {1, 1}, {0, 2}};
    for (const std::vector<std::size_t>& order : badOrders) {
        EXPECT_THROW(failing.add(
                         "n", 2, [&](std::size_t, std::string& room) { room = "x"; }, 1'714'558'830, order),
                     ZipArchiveError)
            << testing::PrintToString(order);
    }
    expectOnlyMemberAddedAfter(failing);
}

TEST(ZipWriter, ARunHandingItsTextOverInStretchesCutsSlicesFromEachStretchsStart)
{
    // Slices of 64 bytes. A run is a list of steps: text written on, a stretch handed over
    // (-1), or stretches written side by side (their sizes after -2, ended by -3).
    constexpr std::size_t kSlice = 64;
    std::string text = numberText(4000);
    const std::vector<std::vector<std::vector<int>>> cases = {
        {{10, -1, 5}},
        {{-1, 200}},
        {{130, -1, -2, 64, 1, 300, -3, 20}},
        {{-2, 70, -3}, {5, -2, 1, 1, -3, -1}},
        {{-2, 10, -3, 0}, {-1, 129, -1}},
    };
    for (const auto& runs : cases) {
        SCOPED_TRACE(testing::PrintToString(runs));
        // What each run writes, where its stretches begin (the slices are cut from there), in
        // order from one offset into `text` on.
        std::size_t at = 0;
        std::vector<std::size_t> expected;
        std::vector<std::function<void(std::string&, TextSink&)>> writes;
        for (const std::vector<int>& steps : runs) {
            std::vector<std::size_t> stretchSizes{0};
            std::vector<std::function<void(std::string&, TextSink&)>> written;
            for (std::size_t s = 0; s < steps.size(); ++s) {
                if (steps[s] == -1) {
                    written.push_back([](std::string& room, TextSink& sink) { sink.take(room); });
                    stretchSizes.push_back(0);
                } else if (steps[s] == -2) {
                    std::vector<std::string> stretches;
                    for (++s; steps[s] != -3; ++s) {
                        stretches.push_back(text.substr(at, std::size_t(steps[s])));
                        at += std::size_t(steps[s]);
                    }
                    written.push_back([stretches](std::string& room, TextSink& sink) {
                        sink.take(room);
                        sink.takeSideBySide(stretches.size(), [&](std::size_t g, std::string& into) {
                            EXPECT_TRUE(into.empty());
                            into = "#" + stretches[g];
                            return std::string_view(into).substr(1);
                        });
                    });
                    stretchSizes.push_back(0);
                    for (const std::string& stretch : stretches) {
                        stretchSizes.back() = stretch.size();
                        stretchSizes.push_back(0);
                    }
                } else {
                    const std::string piece = text.substr(at, std::size_t(steps[s]));
                    at += piece.size();
                    stretchSizes.back() += piece.size();
                    written.push_back([piece](std::string& room, TextSink&) { room += piece; });
                }
            }
            writes.push_back([written](std::string& room, TextSink& sink) {
                for (const auto& step : written)
                    step(room, sink);
            });
            // A run makes one slice at least, and the member ends with one of its last text, however
            // short; stretches of no text make none.
            const std::size_t before = expected.size();
            for (const std::size_t size : stretchSizes) {
                for (std::size_t cut = 0; cut < size; cut += kSlice)
                    expected.push_back(std::min(kSlice, size - cut));
            }
            if (expected.size() == before || (writes.size() == runs.size() && stretchSizes.back() == 0))
                expected.push_back(0);
        }
        const std::string member = text.substr(0, at);
        ZipWriter writer(platform::ThreadPool::processPool(), kSlice);
        writer.add(
            "m", runs.size(), [&](std::size_t run, std::string& room, TextSink& sink) { writes[run](room, sink); },
            1'714'558'830);
        const QByteArray archive = writer.finish();
        ZipReader zip(archive, std::uint64_t(1) << 30);
        EXPECT_EQ(zip.read(0).toStdString(), member);
        expectListedSlices(archive, expected, member);
    }
}

TEST(ZipWriter, RaisesTheFilesOwnFailure)
{
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        GTEST_SKIP() << "no /dev/full";
    ZipWriter zip;
    addMembers(zip, largeMember());
    EXPECT_THROW(zip.finish(full), FileWriteError);
}

TEST(ZipReader, SaysHowDeflateDataIsDamaged)
{
    ZipWriter zip;
    zip.add("a.json", largeMember(), 0);
    const QByteArray good = zip.finish();
    // A first block of the reserved type 3.
    const QByteArray invalid =
        withDamagedData(good, [](QByteArray& bytes, qsizetype at, qsizetype) { bytes[at] = char(0x07); });
    // Both headers claim other sizes of deflate data than there is: 16 bytes less, so the
    // stream stops short, or a gigabyte more than the whole archive; or another checksum.
    const auto withStated = [&good](qsizetype localField, qsizetype directoryField, qint64 change) {
        QByteArray bytes = good;
        for (const qsizetype at :
             {bytes.indexOf("PK\x03\x04") + localField, bytes.indexOf("PK\x01\x02") + directoryField}) {
            const quint32 size = quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8 |
                                 quint32(quint8(bytes[at + 2])) << 16 | quint32(quint8(bytes[at + 3])) << 24;
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char(((quint32(qint64(size) + change)) >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    const QByteArray cut = withStated(18, 20, -16);
    const QByteArray overlong = withStated(18, 20, qint64(1) << 30);
    const QByteArray otherChecksum = withStated(14, 16, 1);
    // One byte changed in the directory's end: the archive claims a second disk. The member
    // flagged as encrypted in both headers.
    QByteArray secondDisk = good;
    secondDisk[secondDisk.lastIndexOf("PK\x05\x06") + 4] = char(1);
    QByteArray encrypted = good;
    for (const qsizetype at : {encrypted.indexOf("PK\x03\x04") + 6, encrypted.indexOf("PK\x01\x02") + 8})
        encrypted[at] = char(encrypted[at] | 1);
    // Inflated on a thread of its own while the pieces are taken, and on the caller's alone.
    test::NoFreeThread noFreeThread;
    for (platform::Executor* executor : {static_cast<platform::Executor*>(&platform::ThreadPool::processPool()),
                                         static_cast<platform::Executor*>(&noFreeThread)}) {
        const auto failure = [executor](const QByteArray& archive) {
            return readFailure(archive, *executor).toStdString();
        };
        EXPECT_EQ(failure(good), "no failure");
        EXPECT_EQ(failure(invalid), "The archive member a.json is damaged: its deflate data is invalid.");
        EXPECT_EQ(failure(cut), "The archive member a.json is damaged: its deflate data ends early.");
        // In the reader's words, never the library's.
        EXPECT_EQ(failure(overlong), "The file is not a readable ZIP archive (no directory of members was found in it).");
        EXPECT_EQ(failure(secondDisk), "The file is not a readable ZIP archive (it is damaged).");
        EXPECT_EQ(failure(encrypted), "The archive member a.json cannot be read: it is encrypted.");
        EXPECT_EQ(failure(otherChecksum), "The archive member a.json is damaged: its checksum does not match.");
    }
}

TEST(ZipReader, FetchesTheBytesGivenBackAgainWhenAMemberIsReadAgain)
{
    ZipWriter zip;
    // Deflated bytes that span several huge pages, which are given back whole.
    addMembers(zip, largeMember(std::size_t(16) << 20));
    const QByteArray archive = zip.finish();
    const auto readTwice = [&archive](const QByteArray& reloaded, int& reloads) {
        ZipReader reader(QByteArray(archive.constData(), archive.size()), std::uint64_t(1) << 30,
                         platform::ThreadPool::processPool(), [&] {
                             ++reloads;
                             return reloaded;
                         });
        QByteArray pieces;
        EXPECT_TRUE(reader.readInPieces(0, [&pieces](std::string_view piece, const auto&) {
            pieces.append(piece.data(), qsizetype(piece.size()));
            return true;
        }));
        EXPECT_EQ(reader.readAgain(0), pieces);
        // The other member's bytes were never given back.
        EXPECT_EQ(reader.read(1), QByteArray("{\"signature\":\"KVX\"}"));
    };
    int reloads = 0;
    readTwice(archive, reloads);
    EXPECT_EQ(reloads, 1);
    QByteArray changed = archive;
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 1);
    try {
        readTwice(changed, reloads);
        ADD_FAILURE() << "read";
    } catch (const ZipArchiveError& error) {
        EXPECT_EQ(error.message().toStdString(), "The file changed while it was being read.");
    }
}

TEST(ZipReader, StopsInflatingOnceThePiecesAreRefusedAndCountsNothing)
{
    const std::string large = largeMember();
    ZipWriter writer;
    addMembers(writer, large);
    // Room for the member once: a member read in pieces that does not count against the
    // limit leaves it all to the read after it.
    ZipReader zip(writer.finish(), large.size());
    int pieces = 0;
    EXPECT_FALSE(zip.readInPieces(0, [&pieces](std::string_view, const auto&) { return ++pieces < 2; }));
    EXPECT_EQ(pieces, 2);
    EXPECT_THROW(zip.readInPieces(0, [](std::string_view, const auto&) -> bool { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(zip.read(0).toStdString(), large);
}

TEST(ZipReader, InflatesListedSlicesSideBySideAndOnlyWhenEachIsExactlyItsPartOfTheStream)
{
    // Slices of 64 KiB, cut across the pieces added, over three megabytes.
    const std::string large = largeMember();
    const std::size_t third = large.size() / 3;
    const std::string_view pieces[] = {std::string_view(large).substr(0, third),
                                       std::string_view(large).substr(third, 7),
                                       std::string_view(large).substr(third + 7)};
    ZipWriter writer(platform::ThreadPool::processPool(), std::size_t(64) << 10);
    writer.add("layers/a.json", pieces, 0);
    const QByteArray archive = writer.finish();
    {
        ZipReader zip(archive, std::uint64_t(1) << 30);
        EXPECT_EQ(zip.read(0).toStdString(), large);
    }
    platform::ThreadPool pool(4);
    test::NoFreeThread noFreeThread;
    for (platform::Executor* executor :
         {static_cast<platform::Executor*>(&pool), static_cast<platform::Executor*>(&noFreeThread)}) {
        const std::optional<ReadInPieces> listed = readInPieces(archive, *executor);
        ASSERT_TRUE(listed);
        EXPECT_TRUE(listed->bytes == large);
        EXPECT_EQ(listed->largestPiece, std::size_t(64) << 10);
        // The list under another id is not read: the member inflates as one stream.
        const QByteArray unlisted = withListedSlices(archive, [](QByteArray& bytes, qsizetype at, qsizetype) {
            bytes[at - 4] = 'x';
        });
        const std::optional<ReadInPieces> whole = readInPieces(unlisted, *executor);
        ASSERT_TRUE(whole);
        EXPECT_TRUE(whole->bytes == large);
        EXPECT_EQ(whole->largestPiece, ZipReader::kPieceSize);
        // The first slice listed a byte shorter and the second a byte longer: the same sums,
        // but neither makes the size it is said to, so the member is left to a whole read.
        const QByteArray shifted = withListedSlices(archive, [](QByteArray& bytes, qsizetype at, qsizetype) {
            putU32(bytes, at, u32At(bytes, at) - 1);
            putU32(bytes, at + 8, u32At(bytes, at + 8) + 1);
        });
        EXPECT_FALSE(readInPieces(shifted, *executor));
        EXPECT_TRUE(ZipReader(shifted, std::uint64_t(1) << 30).read(0).toStdString() == large);
        // Two slices listed as one inflate as one, since the second refers to nothing before it.
        const QByteArray joined = withListedSlices(archive, [](QByteArray& bytes, qsizetype at, qsizetype size) {
            putU32(bytes, at, u32At(bytes, at) + u32At(bytes, at + 8));
            putU32(bytes, at + 4, u32At(bytes, at + 4) + u32At(bytes, at + 12));
            // The list one entry shorter: the last entry's place repeats the one before, and
            // the field's size says one less.
            bytes.remove(at + 8, 8);
            const qsizetype sizeAt = at - 2;
            putU32(bytes, sizeAt, quint32(size - 8) | (u32At(bytes, sizeAt) & 0xFFFF0000u));
            const qsizetype record = bytes.indexOf("PK\x01\x02");
            const quint32 extra = quint32(quint8(bytes[record + 30])) | quint32(quint8(bytes[record + 31])) << 8;
            bytes[record + 30] = char((extra - 8) & 0xFF);
            bytes[record + 31] = char(((extra - 8) >> 8) & 0xFF);
            // The end record points at the directory, which has not moved; its size is 8 less.
            const qsizetype endRecord = bytes.lastIndexOf("PK\x05\x06");
            putU32(bytes, endRecord + 12, u32At(bytes, endRecord + 12) - 8);
        });
        const std::optional<ReadInPieces> fewer = readInPieces(joined, *executor);
        ASSERT_TRUE(fewer);
        EXPECT_TRUE(fewer->bytes == large);
        EXPECT_EQ(fewer->largestPiece, std::size_t(128) << 10);
    }
}
