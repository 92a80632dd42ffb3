#pragma once
// The per-user key-value settings store: text values and lists of text.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

namespace formloom::platform {

// Raised when the store cannot keep a value.
class SettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The text stored under `key`, or empty when there is none or it is not a text.
    virtual std::optional<QString> string(const QString& key) const = 0;
    // The list of texts stored under `key`, or empty when there is none or it is not a list.
    virtual std::optional<QStringList> stringList(const QString& key) const = 0;

    // Store a value; throw SettingsWriteError when it cannot be kept.
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// The store kept in the user's configuration folder (organisation "Lumecarta One",
// application "Formloom").
class QSettingsStore final : public SettingsStore {
public:
    QSettingsStore();
    // A store backed by one settings file (tests point this at a scratch folder).
    explicit QSettingsStore(const QString& iniFilePath);
    ~QSettingsStore() override;

    std::optional<QString> string(const QString& key) const override;
    std::optional<QStringList> stringList(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;

private:
    void setValue(const QString& key, const QVariant& value);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A store in memory for tests; `failWrites` makes every write throw.
class InMemorySettingsStore final : public SettingsStore {
public:
    std::optional<QString> string(const QString& key) const override;
    std::optional<QStringList> stringList(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;

    // Puts any value in place, as a damaged or foreign store might hold it.
    void setRaw(const QString& key, const QVariant& value) { values_.insert(key, value); }
    QVariant raw(const QString& key) const { return values_.value(key); }

    bool failWrites = false;
    int writeCount = 0;

private:
    void checkWritable();
    QHash<QString, QVariant> values_;
};

} // namespace formloom::platform
