/*
 * Tests the recent-template list that TemplateLibraryService keeps under one settings key as a
 * list of compact JSON texts, one object per entry. Each test seeds an InMemorySettingsStore
 * directly or through remember(), then checks both the raw stored texts and what loadRecent()
 * returns, so the stored format and the loaded order are pinned together. An injected clock hands
 * out open times in a fixed order, and the process time zone is reset to UTC before each test
 * because local times are stored without an offset. The last test runs this same binary as a child
 * process that writes through the default per-user store, then reads that file back in the parent.
 */
#include "services/template_library_service.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace formloom;
using formloom::platform::InMemorySettingsStore;
using formloom::platform::QSettingsStore;
using formloom::platform::SettingsWriteError;

namespace {

QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const QString kKey = QStringLiteral("recent_templates_v1");

// Dereferences the parsed optional without a check, so every literal passed here must be a valid
// ISO text; a local time has no Z and so parses as non-UTC.
DateTime local(const char* iso)
{
    return *DateTime::parse(q(iso));
}

// A clock that hands out the given local times one after another.
TemplateLibraryService::Clock clockOf(std::vector<const char*> times)
{
    // The counter sits behind a shared pointer so every copy of the returned lambda advances the
    // same position; at() throws once the service asks for more times than were given.
    auto next = std::make_shared<size_t>(0);
    return [times, next]() { return local(times.at((*next)++)); };
}

// A missing key reads as an empty list, so a store that was never written yields an empty vector.
std::vector<std::string> storedTexts(const platform::SettingsStore& store)
{
    std::vector<std::string> out;
    for (const QString& text : store.stringList(kKey).value_or(QStringList()))
        out.push_back(text.toStdString());
    return out;
}

std::vector<std::string> paths(const std::vector<RecentTemplateEntry>& entries)
{
    std::vector<std::string> out;
    for (const RecentTemplateEntry& entry : entries)
        out.push_back(entry.path.toStdString());
    return out;
}

QStringList texts(std::initializer_list<const char*> utf8)
{
    QStringList out;
    for (const char* text : utf8)
        out.append(q(text));
    return out;
}

void setZone(const char* zone)
{
    // The third argument overwrites any existing TZ, and tzset makes the C library pick up the new
    // zone at once.
    setenv("TZ", zone, 1);
    tzset();
}

class TemplateLibraryServiceTest : public ::testing::Test {
protected:
    // Forces UTC so that default times print as 1970-01-01T00:00:00.000 and local literals mean
    // the same moment in every test that does not set its own zone.
    void SetUp() override { setZone("UTC"); }
    InMemorySettingsStore store;
};

// Run as a child process by the test below: writes two entries through the default
// per-user store, whose folder follows the HOME and XDG_CONFIG_HOME it was given.
const bool kWriterChildRan = [] {
    // This initializer runs before main in every process of the test binary; only the child
    // started below has the marker variable, so the parent gets false and runs the tests normally.
    if (std::getenv("FORMLOOM_RECENT_WRITER_CHILD") == nullptr)
        return false;
    setZone("UTC");
    QSettingsStore settings;
    TemplateLibraryService service(settings, clockOf({"2024-03-01T08:00:00.000", "2024-03-02T09:30:00.250"}));
    service.remember(q("/srv/maps/Ufer.kvf"), q("Ufer, Nord"));
    service.remember(q("/srv/maps/Wald \"alt\".kvf"), q("Wald"));
    // _Exit ends the child without running the test framework or any destructors, so the parent's
    // check relies on remember having written the file by the time it returns.
    std::_Exit(0);
}();

} // namespace

TEST_F(TemplateLibraryServiceTest, NothingStoredLoadsAnEmptyList)
{
    // The service is const here, so loadRecent must work on a const object.
    const TemplateLibraryService service(store);
    EXPECT_TRUE(service.loadRecent().empty());
    // A stored value that is not a string list (here an integer) also loads as empty rather than
    // failing.
    store.setRaw(kKey, 5);
    EXPECT_TRUE(service.loadRecent().empty());
}

TEST_F(TemplateLibraryServiceTest, StoresCompactTextsNewestFirst)
{
    // The first time has millisecond precision and the second a sub-millisecond part; the stored
    // texts show the first written with three fraction digits and the second with six.
    TemplateLibraryService service(store, clockOf({"2024-05-01T10:20:30.123", "2024-05-02T07:00:00.000456"}));
    service.remember(q("/home/ana/B\xc3\xa4ume.kvf"), q("B\xc3\xa4ume \"2024\""));
    service.remember(q("/home/ana/plots.kvf"), q("Plots\tA"));
    // Each element is compact JSON with keys in path, title, openedAt order; quotes and tabs are
    // escaped while the umlaut stays raw UTF-8, and the second call's entry comes first.
    EXPECT_EQ(
        storedTexts(store),
        (std::vector<std::string>{
            R"({"path":"/home/ana/plots.kvf","title":"Plots\tA","openedAt":"2024-05-02T07:00:00.000456"})",
            "{\"path\":\"/home/ana/B\xc3\xa4ume.kvf\",\"title\":\"B\xc3\xa4ume \\\"2024\\\"\",\"openedAt\":\"2024-05-01T10:20:30.123\"}",
        }));
    const std::vector<RecentTemplateEntry> entries = service.loadRecent();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].title, q("Plots\tA"));
    EXPECT_EQ(entries[0].openedAt, local("2024-05-02T07:00:00.000456"));
    EXPECT_FALSE(entries[0].openedAt.isUtc());
}

TEST_F(TemplateLibraryServiceTest, DamagedElementsAreSkippedAndDroppedOnTheNextWrite)
{
    // Only the two JSON objects survive; plain text, an array and null are not objects and are
    // skipped on load.
    store.setRaw(kKey, texts({
                           R"({"path":"/a.kvf","title":"A","openedAt":"2024-01-01T10:00:00.000"})",
                           "not json",
                           "[1, 2]",
                           "null",
                           R"({"path":"/b.kvf","title":"B","openedAt":"2024-02-01T10:00:00.000"})",
                       }));
    TemplateLibraryService service(store, clockOf({"2024-03-01T10:00:00.000"}));
    // Loading reorders by time: /b.kvf (February) comes before /a.kvf (January) although it was
    // stored after it.
    EXPECT_EQ(paths(service.loadRecent()), (std::vector<std::string>{"/b.kvf", "/a.kvf"}));
    service.remember(q("/c.kvf"), q("C"));
    // The write after remember contains only the valid entries, so the damaged texts disappear
    // from the store.
    EXPECT_EQ(storedTexts(store), (std::vector<std::string>{
                                      R"({"path":"/c.kvf","title":"C","openedAt":"2024-03-01T10:00:00.000"})",
                                      R"({"path":"/b.kvf","title":"B","openedAt":"2024-02-01T10:00:00.000"})",
                                      R"({"path":"/a.kvf","title":"A","openedAt":"2024-01-01T10:00:00.000"})",
                                  }));
}

TEST_F(TemplateLibraryServiceTest, MissingValuesTakeDefaultsAndSortLast)
{
    store.setRaw(kKey, texts({
                           R"({"path":"/no-time.kvf","title":"T"})",
                           R"({"path":"/bad-time.kvf","title":null,"openedAt":"yesterday"})",
                           R"({"title":"Pathless","openedAt":"2024-01-01T00:00:00.000"})",
                           R"({"path":42,"title":"Number path","openedAt":"2023-01-01T00:00:00.000"})",
                       }));
    TemplateLibraryService service(store, clockOf({"2024-06-01T00:00:00.000"}));
    const std::vector<RecentTemplateEntry> entries = service.loadRecent();
    // A missing path becomes empty and a numeric path becomes "42"; the two dated entries come
    // first, then the two with no usable time, which keep their stored order.
    EXPECT_EQ(paths(entries), (std::vector<std::string>{"", "42", "/no-time.kvf", "/bad-time.kvf"}));
    // A null title falls back to this default text, and the unparsable "yesterday" time falls back
    // to the epoch.
    EXPECT_EQ(entries[3].title, q("Untitled Template"));
    EXPECT_EQ(entries[3].openedAt, DateTime::fromMicroseconds(0, false));

    // Removing a path that is not present still rewrites the list, which is why the stored texts
    // below now carry the filled-in defaults.
    service.remove(q("/nothing-here.kvf"));
    EXPECT_EQ(storedTexts(store),
              (std::vector<std::string>{
                  R"({"path":"","title":"Pathless","openedAt":"2024-01-01T00:00:00.000"})",
                  R"({"path":"42","title":"Number path","openedAt":"2023-01-01T00:00:00.000"})",
                  R"({"path":"/no-time.kvf","title":"T","openedAt":"1970-01-01T00:00:00.000"})",
                  R"({"path":"/bad-time.kvf","title":"Untitled Template","openedAt":"1970-01-01T00:00:00.000"})",
              }));
}

TEST_F(TemplateLibraryServiceTest, EqualTimesKeepTheirStoredOrder)
{
    store.setRaw(kKey, texts({
                           R"({"path":"/1","title":"1","openedAt":"2024-01-01T10:00:00.000"})",
                           R"({"path":"/2","title":"2","openedAt":"2024-01-02T10:00:00.000"})",
                           R"({"path":"/3","title":"3","openedAt":"2024-01-01T10:00:00.000"})",
                           R"({"path":"/4","title":"4","openedAt":"2024-01-02T10:00:00.000"})",
                           R"({"path":"/5","title":"5","openedAt":"2024-01-01T10:00:00.000"})",
                       }));
    const TemplateLibraryService service(store);
    // The sort is stable: the two January 2 entries keep their stored order (/2 then /4), followed
    // by the three January 1 entries as /1, /3, /5.
    EXPECT_EQ(paths(service.loadRecent()), (std::vector<std::string>{"/2", "/4", "/1", "/3", "/5"}));
}

TEST_F(TemplateLibraryServiceTest, RememberingReplacesTheSamePathOnlyWhenSpelledExactly)
{
    TemplateLibraryService service(store, clockOf({"2024-01-01T00:00:00.000", "2024-01-02T00:00:00.000",
                                                   "2024-01-03T00:00:00.000", "2024-01-04T00:00:00.000"}));
    service.remember(q("/data/Trees.kvf"), q("Old"));
    service.remember(q("/data/other.kvf"), q("Other"));
    service.remember(q("/data/trees.kvf"), q("Lower"));
    service.remember(q("/data/Trees.kvf"), q("New"));
    const std::vector<RecentTemplateEntry> entries = service.loadRecent();
    // Paths compare case-sensitively, so /data/trees.kvf is a separate entry; remembering
    // /data/Trees.kvf again replaces its entry and moves it to the front.
    EXPECT_EQ(paths(entries), (std::vector<std::string>{"/data/Trees.kvf", "/data/trees.kvf", "/data/other.kvf"}));
    EXPECT_EQ(entries[0].title, q("New"));
    EXPECT_EQ(entries[0].openedAt, local("2024-01-04T00:00:00.000"));

    // An all-caps spelling matches nothing, so all three entries remain.
    service.remove(q("/data/TREES.kvf"));
    EXPECT_EQ(service.loadRecent().size(), 3u);
    service.remove(q("/data/trees.kvf"));
    EXPECT_EQ(paths(service.loadRecent()), (std::vector<std::string>{"/data/Trees.kvf", "/data/other.kvf"}));
}

TEST_F(TemplateLibraryServiceTest, KeepsTheNewestTwelve)
{
    std::vector<std::string> times;
    // Builds fourteen zero-padded January days, one more than the thirteen remember calls need.
    for (int day = 1; day <= 14; ++day)
        times.push_back(QStringLiteral("2024-01-%1T12:00:00.000").arg(day, 2, 10, QLatin1Char('0')).toStdString());
    // The clock copies these pointers, not the strings, so `times` must outlive the service that
    // uses the clock.
    std::vector<const char*> clockTimes;
    for (const std::string& time : times)
        clockTimes.push_back(time.c_str());
    TemplateLibraryService service(store, clockOf(clockTimes));
    for (int i = 1; i <= 12; ++i)
        service.remember(QStringLiteral("/t%1.kvf").arg(i), QStringLiteral("T%1").arg(i));
    EXPECT_EQ(service.loadRecent().size(), 12u);
    service.remember(q("/t13.kvf"), q("T13"));
    std::vector<RecentTemplateEntry> entries = service.loadRecent();
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries.front().path, q("/t13.kvf"));
    // After thirteen remembers with a cap of twelve, the oldest entry /t1.kvf is dropped and
    // /t2.kvf is now last.
    EXPECT_EQ(entries.back().path, q("/t2.kvf"));
    EXPECT_EQ(store.stringList(kKey)->size(), 12);

    // A longer stored list loads its newest twelve, wherever they stand.
    QStringList stored = *store.stringList(kKey);
    // The stored list now holds fourteen entries: one older than all of them at the front and one
    // newer than all of them at the end.
    stored.prepend(q(R"({"path":"/old.kvf","title":"Old","openedAt":"2023-01-01T00:00:00.000"})"));
    stored.append(q(R"({"path":"/new.kvf","title":"New","openedAt":"2025-01-01T00:00:00.000"})"));
    store.setRaw(kKey, stored);
    entries = service.loadRecent();
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries.front().path, q("/new.kvf"));
    // Sorting puts /new.kvf first, followed by /t13 down to /t3, which makes twelve; /t2.kvf and
    // /old.kvf are cut.
    EXPECT_EQ(entries.back().path, q("/t3.kvf"));
}

TEST_F(TemplateLibraryServiceTest, LocalAndUtcTimesSortByTheMomentTheyName)
{
    setZone("XYZ-2"); // two hours ahead of UTC, no zone database needed
    store.setRaw(kKey, texts({
                           R"({"path":"/local","title":"L","openedAt":"2024-01-01T11:00:00.000"})",
                           R"({"path":"/utc","title":"U","openedAt":"2024-01-01T10:00:00.000Z"})",
                           R"({"path":"/none","title":"N"})",
                       }));
    TemplateLibraryService service(store, clockOf({"2024-01-01T12:30:00.000"}));
    // 11:00 local at two hours ahead is 09:00 UTC, which is earlier than 10:00Z, so /utc sorts
    // first; the entry with no time goes last.
    EXPECT_EQ(paths(service.loadRecent()), (std::vector<std::string>{"/utc", "/local", "/none"}));
    service.remember(q("/now"), q("Now"));
    // The UTC entry keeps its Z, and the default epoch is written in local time, which is 02:00 in
    // this zone.
    EXPECT_EQ(storedTexts(store), (std::vector<std::string>{
                                      R"({"path":"/now","title":"Now","openedAt":"2024-01-01T12:30:00.000"})",
                                      R"({"path":"/utc","title":"U","openedAt":"2024-01-01T10:00:00.000Z"})",
                                      R"({"path":"/local","title":"L","openedAt":"2024-01-01T11:00:00.000"})",
                                      R"({"path":"/none","title":"N","openedAt":"1970-01-01T02:00:00.000"})",
                                  }));
}

TEST_F(TemplateLibraryServiceTest, AFailingStoreReachesTheCallerAndKeepsTheList)
{
    TemplateLibraryService service(store, clockOf({"2024-01-01T00:00:00.000", "2024-01-02T00:00:00.000"}));
    service.remember(q("/a.kvf"), q("A"));
    const std::vector<std::string> before = storedTexts(store);
    // From here on, every write to the in-memory store fails with SettingsWriteError.
    store.failWrites = true;
    EXPECT_THROW(service.remember(q("/b.kvf"), q("B")), SettingsWriteError);
    EXPECT_THROW(service.remove(q("/a.kvf")), SettingsWriteError);
    // Neither the failed remember nor the failed remove changed the stored list.
    EXPECT_EQ(storedTexts(store), before);
    // The failed /b.kvf is not shown on reload, so the service has no list of its own apart from
    // the store.
    EXPECT_EQ(paths(service.loadRecent()), (std::vector<std::string>{"/a.kvf"}));
}

TEST_F(TemplateLibraryServiceTest, ListWrittenByOneProcessReadsInAFreshOne)
{
    // In the parent process the initializer returned false because the marker variable is absent.
    ASSERT_FALSE(kWriterChildRan);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("FORMLOOM_RECENT_WRITER_CHILD"), QStringLiteral("1"));
    QProcess writer;
    writer.setProcessEnvironment(environment);
    // /proc/self/exe resolves to this test binary on Linux, so the child is this same executable;
    // its static initializer exits before any test runs.
    writer.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), {});
    // Gives the child up to 20000 ms to finish.
    ASSERT_TRUE(writer.waitForFinished(20000));
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();

    // The default store writes below XDG_CONFIG_HOME inside its organization and application
    // folder, which is what this path expects.
    const QString file = home.filePath(QStringLiteral(".config/Lumecarta One/Formloom.conf"));
    ASSERT_TRUE(QFileInfo::exists(file)) << "the per-user store lives in the home it was given";
    QSettingsStore settings(file);
    EXPECT_EQ(storedTexts(settings),
              (std::vector<std::string>{
                  R"({"path":"/srv/maps/Wald \"alt\".kvf","title":"Wald","openedAt":"2024-03-02T09:30:00.250"})",
                  R"({"path":"/srv/maps/Ufer.kvf","title":"Ufer, Nord","openedAt":"2024-03-01T08:00:00.000"})",
              }));
    TemplateLibraryService service(settings);
    service.remove(q("/srv/maps/Wald \"alt\".kvf"));
    {
        // A separate store opened on the same file reads what is on disk, confirming that the
        // first remove was saved.
        QSettingsStore fresh(file);
        EXPECT_EQ(paths(TemplateLibraryService(fresh).loadRecent()), (std::vector<std::string>{"/srv/maps/Ufer.kvf"}));
    }
    service.remove(q("/srv/maps/Ufer.kvf"));
    QSettingsStore fresh(file);
    EXPECT_TRUE(TemplateLibraryService(fresh).loadRecent().empty());
}
