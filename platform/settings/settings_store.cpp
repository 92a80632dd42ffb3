/*
 * Implements the settings interface in two ways: over QSettings, for use on disk, and over an
 * in-memory hash, for tests. The QSettings version syncs after every change and turns a failed
 * sync into SettingsWriteError. Both read through the same helpers, which accept only real strings
 * or lists made entirely of strings and report anything else as absent.
 */
#include "platform/settings/settings_store.h"

#include <QSettings>

namespace formloom::platform {

namespace {

std::optional<QString> textOf(const QVariant& value)
{
    // Only a value whose stored type is exactly a string counts. Nothing is converted, so a value
    // held as an integer reads as nullopt.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> listOf(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    // A generic list counts only if every element is a string. One non-string element rejects the
    // whole list, while an empty list gives an empty result.
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant& element : value.toList()) {
            if (element.typeId() != QMetaType::QString)
                return std::nullopt;
            out.append(element.toString());
        }
        return out;
    }
    return std::nullopt;
}

} // namespace

// Defined here so the header needs no QSettings include. The destructor is defaulted below, where
// Impl is complete, as unique_ptr requires.
struct QSettingsStore::Impl {
    std::unique_ptr<QSettings> settings;
};

QSettingsStore::QSettingsStore() : impl_(std::make_unique<Impl>())
{
    impl_->settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                  QStringLiteral("Lumecarta One"), QStringLiteral("Formloom"));
}

QSettingsStore::QSettingsStore(const QString& iniFilePath) : impl_(std::make_unique<Impl>())
{
    impl_->settings = std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat);
}

QSettingsStore::~QSettingsStore() = default;

std::optional<QString> QSettingsStore::string(const QString& key) const
{
    return textOf(impl_->settings->value(key));
}

std::optional<QStringList> QSettingsStore::stringList(const QString& key) const
{
    const QVariant value = impl_->settings->value(key);
    // An INI file stores a one-element list as a plain text.
    if (value.typeId() == QMetaType::QString)
        return QStringList{value.toString()};
    return listOf(value);
}

void QSettingsStore::setValue(const QString& key, const QVariant& value)
{
    impl_->settings->setValue(key, value);
    // Syncing at once makes status() reflect this write, so a failure reaches the caller now
    // rather than at some later sync.
    impl_->settings->sync();
    if (impl_->settings->status() != QSettings::NoError)
        throw SettingsWriteError("The settings could not be saved.");
}

void QSettingsStore::setString(const QString& key, const QString& value)
{
    setValue(key, value);
}

void QSettingsStore::setStringList(const QString& key, const QStringList& value)
{
    setValue(key, value);
}

void QSettingsStore::remove(const QString& key)
{
    impl_->settings->remove(key);
    impl_->settings->sync();
    if (impl_->settings->status() != QSettings::NoError)
        throw SettingsWriteError("The settings could not be saved.");
}

void InMemorySettingsStore::checkWritable()
{
    // This check runs before the count is raised and before the hash changes. So writeCount counts
    // only writes that took effect, and a failing write leaves the values untouched.
    if (failWrites)
        throw SettingsWriteError("The settings could not be saved.");
    ++writeCount;
}

std::optional<QString> InMemorySettingsStore::string(const QString& key) const
{
    return textOf(values_.value(key));
}

std::optional<QStringList> InMemorySettingsStore::stringList(const QString& key) const
{
    // Unlike the file-backed store, a plain string here is not read as a one-element list.
    return listOf(values_.value(key));
}

void InMemorySettingsStore::setString(const QString& key, const QString& value)
{
    checkWritable();
    values_.insert(key, value);
}

void InMemorySettingsStore::setStringList(const QString& key, const QStringList& value)
{
    checkWritable();
    values_.insert(key, value);
}

void InMemorySettingsStore::remove(const QString& key)
{
    checkWritable();
    values_.remove(key);
}

} // namespace formloom::platform
