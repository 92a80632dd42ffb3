/*
 * Keeps the recent-template list in the settings store as a string list, one compact JSON object
 * per element. loadRecent parses the elements, drops damaged ones, orders the rest by the instant
 * of opening, newest first, and keeps at most kMaxEntries. remember and remove both start from
 * that cleaned list, edit it and write it back whole through store, so any write also discards
 * damaged or surplus elements. instantOf turns local wall-clock times into UTC microseconds so
 * that local and UTC entries compare.
 */
#include "services/template_library_service.h"

#include "core/json_reader.h"
#include "core/json_writer.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <utility>

namespace formloom {

namespace {

constexpr std::int64_t kMicrosPerMilli = 1000;
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;
// The Julian day number of 1970-01-01, which turns whole days since the epoch into a QDate.
constexpr std::int64_t kJulianDayOfEpoch = 2'440'588;

// The epoch as the local wall-clock time of this machine's zone.
DateTime localEpoch()
{
    // The zone's offset at the epoch instant: at +01:00 it is 3600 s, giving a wall-clock value of
    // 3 600 000 000 µs, that is 01:00 on 1970-01-01.
    const qint64 offsetSeconds = QDateTime::fromMSecsSinceEpoch(0).offsetFromUtc();
    return DateTime::fromMicroseconds(offsetSeconds * 1'000'000, false);
}

// Microseconds since the epoch of the moment `time` names, so that local and UTC times
// sort together. A local time the zone cannot place is taken as if it were UTC.
std::int64_t instantOf(const DateTime& time)
{
    const std::int64_t micros = time.microsecondsSinceEpoch();
    if (time.isUtc())
        return micros;
    // Floor division, so times before the epoch land on the previous day: micros -1 gives days -1
    // and inDay 86 399 999 999, which is 23:59:59.999999 on 1969-12-31.
    std::int64_t days = micros / kMicrosPerDay;
    std::int64_t inDay = micros % kMicrosPerDay;
    if (inDay < 0) {
        inDay += kMicrosPerDay;
        --days;
    }
    const QDateTime local(QDate::fromJulianDay(days + kJulianDayOfEpoch),
                          QTime::fromMSecsSinceStartOfDay(static_cast<int>(inDay / kMicrosPerMilli)), Qt::LocalTime);
    if (!local.isValid())
        return micros;
    // QTime holds only milliseconds, so the sub-millisecond part of inDay (inDay % 1000) is added
    // back to the converted instant.
    return local.toMSecsSinceEpoch() * kMicrosPerMilli + inDay % kMicrosPerMilli;
}

void removePath(std::vector<RecentTemplateEntry>& entries, const QString& path)
{
    // Linux file systems tell letter case apart, so only the exact path is the same file.
    std::erase_if(entries, [&](const RecentTemplateEntry& entry) { return entry.path == path; });
}

} // namespace

void RecentTemplateEntry::toJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("path").string(path);
    writer.key("title").string(title);
    writer.key("openedAt").string(openedAt.toIso8601());
    writer.endObject();
}

QString RecentTemplateEntry::toJsonText() const
{
    JsonWriter writer(JsonWriter::Layout::Compact);
    toJson(writer);
    const std::string& utf8 = writer.text();
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

RecentTemplateEntry RecentTemplateEntry::fromJson(const rapidjson::Value& object)
{
    RecentTemplateEntry entry;
    if (const rapidjson::Value* path = jsonMember(object, "path"))
        entry.path = jsonValueText(*path);
    if (const rapidjson::Value* title = jsonMember(object, "title"))
        entry.title = jsonValueText(*title);
    else
        entry.title = QStringLiteral("Untitled Template");
    std::optional<DateTime> openedAt;
    if (const rapidjson::Value* time = jsonMember(object, "openedAt"))
        openedAt = DateTime::parse(jsonValueText(*time));
    // An entry without a readable time gets the epoch as its instant, so it sorts behind every
    // entry opened later.
    entry.openedAt = openedAt ? *openedAt : localEpoch();
    return entry;
}

TemplateLibraryService::TemplateLibraryService(platform::SettingsStore& store, Clock clock)
    : store_(store), clock_(std::move(clock))
{}

std::vector<RecentTemplateEntry> TemplateLibraryService::loadRecent() const
{
    const std::optional<QStringList> texts = store_.stringList(settingsKey());
    if (!texts)
        return {};

    // Each entry's instant is computed once here rather than in every comparison.
    std::vector<std::pair<std::int64_t, RecentTemplateEntry>> dated;
    dated.reserve(static_cast<size_t>(texts->size()));
    for (const QString& text : *texts) {
        try {
            const rapidjson::Document document = parseJson(text.toUtf8());
            if (!document.IsObject())
                continue;
            RecentTemplateEntry entry = RecentTemplateEntry::fromJson(document);
            dated.emplace_back(instantOf(entry.openedAt), std::move(entry));
        } catch (const JsonParseError&) {
            // A damaged element is dropped; the rest of the list still loads.
        }
    }
    // Stable and descending by instant, so ties keep their stored order. Sorting comes before the
    // cut, so the newest entries survive whatever order the store held.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<RecentTemplateEntry> entries;
    const size_t kept = std::min(dated.size(), static_cast<size_t>(kMaxEntries));
    entries.reserve(kept);
    for (size_t i = 0; i < kept; ++i)
        entries.push_back(std::move(dated[i].second));
    return entries;
}

void TemplateLibraryService::remember(const QString& path, const QString& title)
{
    std::vector<RecentTemplateEntry> entries = loadRecent();
    removePath(entries, path);
    entries.insert(entries.begin(), RecentTemplateEntry{path, title, clock_()});
    // Only reached when the path was new and the list was already full: 13 entries shrink to 12,
    // dropping the oldest.
    if (entries.size() > static_cast<size_t>(kMaxEntries))
        entries.resize(static_cast<size_t>(kMaxEntries));
    store(entries);
}

void TemplateLibraryService::remove(const QString& path)
{
    std::vector<RecentTemplateEntry> entries = loadRecent();
    // The list is written back even when nothing matched, already sorted and cleaned by
    // loadRecent.
    removePath(entries, path);
    store(entries);
}

void TemplateLibraryService::store(const std::vector<RecentTemplateEntry>& entries)
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(entries.size()));
    for (const RecentTemplateEntry& entry : entries)
        texts.append(entry.toJsonText());
    store_.setStringList(settingsKey(), texts);
}

} // namespace formloom
