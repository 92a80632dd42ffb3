#pragma once
// The list of recently opened template files, kept in the per-user settings store so the
// home screen can list them, open one again or forget one.
#include "core/date_time.h"
#include "platform/settings/settings_store.h"

#include <QString>

#include <functional>
#include <vector>

#include <rapidjson/fwd.h>

namespace formloom {

class JsonWriter;

// One recently opened template file.
struct RecentTemplateEntry {
    QString path;
    QString title;     // the template's title when it was opened
    DateTime openedAt; // local time of the opening

    // Writes the entry object with the keys "path", "title" and "openedAt", in that order.
    void toJson(JsonWriter& writer) const;
    // The entry object as compact JSON text, the form the settings store keeps.
    QString toJsonText() const;
    // The entry of a decoded object: a missing path gives "", a missing title
    // "Untitled Template", a missing or unreadable time the epoch as a local time.
    static RecentTemplateEntry fromJson(const rapidjson::Value& object);
};

// Reads and rewrites the stored list on every call and keeps no state of its own.
// Synchronous: each call is a read of the store, possibly followed by one write of the
// whole list; callers run them one at a time.
class TemplateLibraryService {
public:
    using Clock = std::function<DateTime()>;

    // The settings key of the list.
    static QString settingsKey() { return QStringLiteral("recent_templates_v1"); }
    // How many entries the list keeps.
    static constexpr qsizetype kMaxEntries = 12;

    // Works on `store`, which must outlive the service; `clock` gives the local time
    // that `remember` records.
    explicit TemplateLibraryService(platform::SettingsStore& store, Clock clock = &DateTime::nowLocal);

    // The stored entries, newest first (equal times keep their stored order), at most 12.
    // Elements that are not JSON objects are skipped without notice.
    std::vector<RecentTemplateEntry> loadRecent() const;

    // Puts `path` at the front with `title` and the current time, drops any older entry
    // with exactly that path and stores the newest 12. Throws
    // platform::SettingsWriteError when the store cannot keep the list.
    void remember(const QString& path, const QString& title);

    // Forgets every entry with exactly `path` and stores the rest (also when none matched).
    // Throws platform::SettingsWriteError when the store cannot keep the list.
    void remove(const QString& path);

private:
    void store(const std::vector<RecentTemplateEntry>& entries);

    platform::SettingsStore& store_;
    Clock clock_;
};

} // namespace formloom
