/*
 * Keeps registry-style typed values in one binary file that is read whole on every lookup and
 * rewritten whole on every store. load parses the file through a bounds-checked cursor, and read
 * scans the parsed values, ignoring letter case. write merges one value into the loaded list and
 * saves everything atomically. Nothing is cached between calls apart from the path and the
 * desktop-theme reader, so each read sees the file as it currently is on disk.
 */
#include "platform/registry/registry_store.h"

#include "platform/desktop/desktop_color_scheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

namespace formloom::platform {

namespace {

// File layout, little-endian: "LCRG", version byte 1, u32 value count, then per value a
// u16-sized UTF-8 key, a u16-sized UTF-8 name, a type byte and u32-sized data.
const QByteArray kMagic = QByteArrayLiteral("LCRG");
constexpr uint8_t kVersion = 1;

// Reads forward through a byte array it does not own, so the array must outlive the cursor. Every
// read fails rather than running past the end.
class Cursor {
public:
    explicit Cursor(const QByteArray& bytes) : bytes_(bytes) {}

    bool take(qsizetype count, QByteArrayView& out)
    {
        // The count is compared with the bytes left rather than adding it to the position, which
        // cannot overflow. For example, 10 bytes at position 8 allow a count of at most 2.
        if (count < 0 || count > bytes_.size() - position_)
            return false;
        out = QByteArrayView(bytes_.constData() + position_, count);
        position_ += count;
        return true;
    }

    template <class T>
    bool scalar(T& out)
    {
        QByteArrayView raw;
        if (!take(sizeof(T), raw))
            return false;
        out = qFromLittleEndian<T>(raw.data());
        return true;
    }

    template <class Size>
    bool sized(QByteArray& out)
    {
        Size size = 0;
        QByteArrayView raw;
        if (!scalar(size) || !take(static_cast<qsizetype>(size), raw))
            return false;
        out = raw.toByteArray();
        return true;
    }

    qsizetype remaining() const { return bytes_.size() - position_; }

private:
    const QByteArray& bytes_;
    qsizetype position_ = 0;
};

template <class T>
void append(QByteArray& out, T value)
{
    char raw[sizeof(T)];
    // Writes exactly sizeof(T) bytes, lowest first; for example, a uint32_t of 1 becomes the bytes
    // 01 00 00 00.
    qToLittleEndian(value, raw);
    out.append(raw, sizeof(T));
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

RegistryStore::RegistryStore()
    : RegistryStore(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        QStringLiteral("/Lumecarta One/Formloom.registry"),
                    &PortalColorScheme::readOnce)
{}

RegistryStore::RegistryStore(QString filePath, DesktopPrefersDark desktopPrefersDark)
    : filePath_(std::move(filePath)), desktopPrefersDark_(std::move(desktopPrefersDark))
{}

std::vector<RegistryStore::Value> RegistryStore::load() const
{
    QFile file(filePath_);
    // A missing or unreadable file reads as an empty store.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    Cursor cursor(bytes);
    QByteArrayView magic;
    uint8_t version = 0;
    uint32_t count = 0;
    if (!cursor.take(kMagic.size(), magic) || magic != kMagic || !cursor.scalar(version) || version != kVersion ||
        !cursor.scalar(count))
        return {};
    // Each value takes at least 9 bytes (two sizes, a type and a data size).
    if (count > static_cast<uint64_t>(cursor.remaining()) / 9)
        return {};
    std::vector<Value> values;
    // Reserving is only reasonable here because count was bounded by the remaining bytes above.
    values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        QByteArray key;
        QByteArray name;
        uint8_t type = 0;
        QByteArray data;
        if (!cursor.sized<uint16_t>(key) || !cursor.sized<uint16_t>(name) || !cursor.scalar(type) ||
            !cursor.sized<uint32_t>(data))
            return {};
        // An unknown type byte, like any truncated field, discards every value in the file,
        // including those already parsed. A later write then starts from an empty list.
        if (type != static_cast<uint8_t>(Type::Binary) && type != static_cast<uint8_t>(Type::Dword))
            return {};
        values.push_back({QString::fromUtf8(key), QString::fromUtf8(name), static_cast<Type>(type), data});
    }
    return values;
}

std::optional<QByteArray> RegistryStore::read(const QString& key, const QString& name, Type type) const
{
    // Only the first entry matching both key and name counts. If its type differs, the result is
    // nullopt even when a later entry would match.
    for (const Value& value : load()) {
        if (sameName(value.key, key) && sameName(value.name, name))
            return value.type == type ? std::optional(value.data) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QByteArray> RegistryStore::readBinary(const QString& key, const QString& name) const
{
    return read(key, name, Type::Binary);
}

std::optional<uint32_t> RegistryStore::readDword(const QString& key, const QString& name) const
{
    // This value always comes from the desktop reader and never from the file, so anything stored
    // under the same key and name is ignored. A dark desktop gives 0 and a light one gives 1.
    if (sameName(key, kPersonalizeKey) && sameName(name, kAppsUseLightTheme)) {
        const std::optional<bool> dark = desktopPrefersDark_ ? desktopPrefersDark_() : std::nullopt;
        if (!dark)
            return std::nullopt;
        return *dark ? 0u : 1u;
    }
    const std::optional<QByteArray> data = read(key, name, Type::Dword);
    // A Dword entry whose data is not exactly 4 bytes long reads as absent.
    if (!data || data->size() != 4)
        return std::nullopt;
    return qFromLittleEndian<uint32_t>(data->constData());
}

bool RegistryStore::write(const QString& key, const QString& name, Type type, const QByteArray& data)
{
    std::vector<Value> values = load();
    bool replaced = false;
    for (Value& value : values) {
        // Every matching entry is overwritten and takes the spelling passed in now; for example,
        // writing "KEY" over "key" stores "KEY".
        if (sameName(value.key, key) && sameName(value.name, name)) {
            value = {key, name, type, data};
            replaced = true;
        }
    }
    if (!replaced)
        values.push_back({key, name, type, data});

    QByteArray out = kMagic;
    append(out, kVersion);
    append(out, static_cast<uint32_t>(values.size()));
    for (const Value& value : values) {
        const QByteArray keyUtf8 = value.key.toUtf8();
        const QByteArray nameUtf8 = value.name.toUtf8();
        // The sizes are checked while the output is built, so a value too large for its size field
        // returns false before the file is touched.
        if (keyUtf8.size() > 0xFFFF || nameUtf8.size() > 0xFFFF || value.data.size() > 0x7FFFFFFF)
            return false;
        append(out, static_cast<uint16_t>(keyUtf8.size()));
        out.append(keyUtf8);
        append(out, static_cast<uint16_t>(nameUtf8.size()));
        out.append(nameUtf8);
        append(out, static_cast<uint8_t>(value.type));
        append(out, static_cast<uint32_t>(value.data.size()));
        out.append(value.data);
    }
    // Written beside and renamed over the old file, never in place, so a failed write keeps
    // the old values. (This library sits below the core's file helpers.)
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    // Without the fallback, a folder where no temporary file can be created makes open fail
    // instead of writing the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool RegistryStore::writeBinary(const QString& key, const QString& name, const QByteArray& data)
{
    return write(key, name, Type::Binary, data);
}

bool RegistryStore::writeDword(const QString& key, const QString& name, uint32_t value)
{
    QByteArray data;
    // Stored as four little-endian bytes, the only size readDword accepts.
    append(data, value);
    return write(key, name, Type::Dword, data);
}

} // namespace formloom::platform
