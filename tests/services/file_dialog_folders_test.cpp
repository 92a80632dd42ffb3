/*
 * Tests how FileDialogFolders picks the folder a file dialog opens in. The folder of the file
 * being edited comes first if it still exists. Next is the folder last remembered for that kind of
 * file, read from the settings store under settingsKey(kind), and last the home folder. A store
 * whose calls throw must still leave it working and starting at home.
 */
#include "services/file_dialog_folders.h"

#include "platform/settings/settings_store.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// A store whose every call fails.
class BrokenStore final : public platform::SettingsStore {
public:
    // Reads throw std::runtime_error and setString throws SettingsWriteError, while setStringList
    // and remove do nothing.
    std::optional<QString> string(const QString&) const override { throw std::runtime_error("unreadable"); }
    std::optional<QStringList> stringList(const QString&) const override { throw std::runtime_error("unreadable"); }
    void setString(const QString&, const QString&) override { throw platform::SettingsWriteError("read-only"); }
    void setStringList(const QString&, const QStringList&) override {}
    void remove(const QString&) override {}
};

} // namespace

TEST(FileDialogFolders, TheTemplatesFolderThenTheLastOneOfTheKindThenHome)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString templates = scratch.filePath(QStringLiteral("templates"));
    const QString shapes = scratch.filePath(QStringLiteral("shapes"));
    for (const QString& folder : {home, templates, shapes})
        ASSERT_TRUE(QDir().mkpath(folder));
    auto store = std::make_shared<platform::InMemorySettingsStore>();
    FileDialogFolders folders(store, home);

    EXPECT_EQ(folders.startFolder(QStringLiteral("kvf"), std::nullopt), home);
    folders.remember(QStringLiteral("shp"), shapes + QStringLiteral("/roads.shp"));
    // remember stores the file's folder, not the file path.
    EXPECT_EQ(store->string(FileDialogFolders::settingsKey(QStringLiteral("shp"))), shapes);
    // Each kind keeps its own folder.
    EXPECT_EQ(folders.startFolder(QStringLiteral("shp"), std::nullopt), shapes);
    EXPECT_EQ(folders.startFolder(QStringLiteral("kvf"), std::nullopt), home);
    // The template being edited wins, also over a folder remembered for the kind.
    folders.remember(QStringLiteral("kvf"), shapes + QStringLiteral("/old.kvf"));
    EXPECT_EQ(folders.startFolder(QStringLiteral("kvf"), templates + QStringLiteral("/survey.kvf")), templates);
    EXPECT_EQ(folders.startFolder(QStringLiteral("kvf"), std::nullopt), shapes);

    // Folders that have gone are passed over.
    const struct {
        std::optional<QString> current;
        QString remembered;
        QString expected;
    } cases[] = {
        {scratch.filePath(QStringLiteral("gone/survey.kvf")), templates, templates},
        {scratch.filePath(QStringLiteral("gone/survey.kvf")), scratch.filePath(QStringLiteral("gone")), home},
        {QString(), QString(), home},
    };
    // First row: the edited file's folder is gone, so the remembered templates folder wins. Second
    // row: both are gone, so home. Third row: empty strings give home.
    for (const auto& c : cases) {
        // Writes the remembered folder straight into the store, bypassing remember, so a folder
        // that never existed can be stored.
        store->setString(FileDialogFolders::settingsKey(QStringLiteral("kvx")), c.remembered);
        EXPECT_EQ(folders.startFolder(QStringLiteral("kvx"), c.current), c.expected) << c.remembered.toStdString();
    }
}

TEST(FileDialogFolders, AStoreThatFailsRemembersNothingAndStartsAtHome)
{
    // Neither remember nor startFolder may let the store's exceptions out, since either would fail
    // the test.
    FileDialogFolders folders(std::make_shared<BrokenStore>(), QStringLiteral("/home/ana"));
    folders.remember(QStringLiteral("kvf"), QStringLiteral("/tmp/a.kvf"));
    EXPECT_EQ(folders.startFolder(QStringLiteral("kvf"), std::nullopt), QStringLiteral("/home/ana"));
}
