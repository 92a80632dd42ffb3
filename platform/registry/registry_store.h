#pragma once
// The per-user registry: typed values (binary, 32-bit DWORD) under keys and value names,
// kept in one file in the user's configuration folder. Key and value names compare
// without regard to letter case.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace formloom::platform {

class RegistryStore {
public:
    // The key and value whose DWORD tells whether applications use the light theme.
    static inline const QString kPersonalizeKey =
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
    static inline const QString kAppsUseLightTheme = QStringLiteral("AppsUseLightTheme");

    // Gives true for a dark desktop, false for a light one, nullopt when unknown.
    using DesktopPrefersDark = std::function<std::optional<bool>()>;

    // The user's store; AppsUseLightTheme follows the desktop portal's setting.
    RegistryStore();
    // A store kept in `filePath` (tests point it at a scratch folder).
    RegistryStore(QString filePath, DesktopPrefersDark desktopPrefersDark);

    // The binary value, or nullopt when it is absent, of another type or the file is unreadable.
    std::optional<QByteArray> readBinary(const QString& key, const QString& name) const;
    // The DWORD value, or nullopt likewise. AppsUseLightTheme under the Personalize key is 1
    // or 0 from the desktop's light or dark setting, and absent when that cannot be read.
    std::optional<uint32_t> readDword(const QString& key, const QString& name) const;

    // Stores a value, replacing the file atomically; false when it cannot be written (the old
    // file then stays as it was).
    bool writeBinary(const QString& key, const QString& name, const QByteArray& data);
    bool writeDword(const QString& key, const QString& name, uint32_t value);

    // The path of the store's file.
    const QString& filePath() const { return filePath_; }

private:
    enum class Type : uint8_t { Binary = 3, Dword = 4 };
    struct Value {
        QString key;
        QString name;
        Type type;
        QByteArray data;
    };

    std::vector<Value> load() const;
    std::optional<QByteArray> read(const QString& key, const QString& name, Type type) const;
    bool write(const QString& key, const QString& name, Type type, const QByteArray& data);

    QString filePath_;
    DesktopPrefersDark desktopPrefersDark_;
};

} // namespace formloom::platform
