// Save and Export Layer driven through the Data Viewer's window: saving again after a save
// over the opened package, a Save that writes its package to the end when its window closes,
// and the question before a file the save dialog never named is replaced.
#include "screens/data_viewer/viewer_window_support.h"

#include "core/json_writer.h"
#include "services/kvx/zip_archive.h"
#include "support/test_support.h"
#include "widgets/modal_dialog.h"

#include <QFile>
#include <QFileInfo>

using namespace formloom;

namespace {

#define NC kSf "nc.shp"
#define BALTIM kSpData "baltim.shp"
#define COLUMBUS kSpData "columbus.shp"

const QString kGrabs = QStringLiteral(FORMLOOM_TEST_OUTPUT "/viewer/");

// Runs `act` once, at the first event the application delivers once `when` holds: between
// two steps of the event loop, as a window manager's close comes.
class ActWhen : public QObject {
public:
    ActWhen(std::function<bool()> when, std::function<void()> act) : when_(std::move(when)), act_(std::move(act))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ActWhen() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool acted() const { return acted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!acted_ && when_()) {
            acted_ = true;
            act_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> when_;
    std::function<void()> act_;
    bool acted_ = false;
};

class DataViewerSaveWindowTest : public test::ViewerWindowTest {
protected:
    // Writes a package `fileName` whose layers (compiled from the shapefiles) carry the ids
    // given exactly as stored, as another program may have written them; returns its path.
    QString packageWithIds(const QString& fileName, const std::vector<std::pair<QString, QString>>& sets)
    {
        ZipWriter zip;
        JsonWriter manifest;
        manifest.beginObject();
        manifest.key("signature").stringUtf8("KVX");
        manifest.key("layers").beginArray();
        for (std::size_t i = 0; i < sets.size(); ++i) {
            MapLayerSource layer = ShapefileCompilerService().compileInWorker(sets[i].first);
            layer.id = sets[i].second;
            layer.name = QStringLiteral("Layer %1").arg(i + 1);
            const QString dataPath = QStringLiteral("layers/%1.json").arg(i);
            zip.add(dataPath.toStdString(), std::string_view(layer.featureJson()), 0);
            layer.manifestJson(manifest, dataPath);
        }
        manifest.endArray();
        manifest.endObject();
        zip.add("manifest.json", std::string_view(manifest.text()), 0);
        const QString path = dir.filePath(fileName);
        EXPECT_TRUE(test::writeFile(path, zip.finish()));
        return path;
    }

    // Clicks the rail's Save with `answer` given in the save dialog.
    void saveThroughRail(const QString& answer)
    {
        desktop->fileAnswers << answer;
        test::clickOn(viewer->rail()->saveButton());
    }

    // Chooses "Export Layer" for row `row` with `answer` given in the save dialog.
    void exportLayerThroughMenu(int row, const QString& answer)
    {
        desktop->fileAnswers << answer;
        chooseLayerAction(row, QStringLiteral("Export Layer"));
    }

    static QString replaceQuestion(const QString& fileName)
    {
        return QStringLiteral("\u201c%1\u201d already exists. Do you want to replace it?").arg(fileName);
    }

    static QStringList namesIn(const QString& path)
    {
        QStringList names;
        for (const MapLayerSource& layer : KvxPackageService().readPackage(path))
            names << layer.name;
        return names;
    }
};

TEST_F(DataViewerSaveWindowTest, SavesAndExportsAgainAfterASaveOverThePackageWhoseIdsTheWriterRenamed)
{
    // Two layers share an id and none is in the writer's form: the writer stores them as
    // roads_2024, roads_2024_2 and roads_2024_3.
    const QString field = packageWithIds(
        QStringLiteral("Field.kvx"),
        {{realSet(NC), QStringLiteral("Roads-2024")},
         {realSet(BALTIM), QStringLiteral("Roads-2024")},
         {realSet(COLUMBUS), QStringLiteral("roads_2024")}});
    showViewer();
    addThroughRail({field});
    ASSERT_EQ(viewer->layers().size(), 3u);
    const QStringList names = {QStringLiteral("Layer 1"), QStringLiteral("Layer 2"), QStringLiteral("Layer 3")};

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        saveThroughRail(field);
        waitUntilIdle();
        ASSERT_EQ(viewer->statusText(), QStringLiteral("Export completed: ") + field);
        EXPECT_EQ(namesIn(field), names);
    }
    const QString again = dir.filePath(QStringLiteral("again.kvx"));
    saveThroughRail(again);
    waitUntilIdle();
    EXPECT_EQ(viewer->statusText(), QStringLiteral("Export completed: ") + again);
    EXPECT_EQ(namesIn(again), names);

    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QString single = dir.filePath(QStringLiteral("single%1.kvx").arg(row));
        exportLayerThroughMenu(row, single);
        waitUntilIdle();
        EXPECT_EQ(snack(), QStringLiteral("Layer exported successfully."));
        EXPECT_EQ(viewer->statusText(), QStringLiteral("Ready."));
        EXPECT_EQ(KvxPackageService().readPackage(single).size(), 1u);
    }
}

TEST_F(DataViewerSaveWindowTest, ASaveWritesItsWholePackageWhenItsWindowClosesWhileItReads)
{
    std::vector<std::pair<QString, QString>> sets;
    for (int i = 0; i < 3; ++i) {
        sets.push_back({realSet(NC), QStringLiteral("Counties %1").arg(i + 1)});
        sets.push_back({realSet(BALTIM), QStringLiteral("Houses %1").arg(i + 1)});
        sets.push_back({realSet(COLUMBUS), QStringLiteral("Columbus %1").arg(i + 1)});
    }
    const QString source = package(QStringLiteral("Field.kvx"), sets);
    const std::vector<MapLayerSource> sourceLayers = KvxPackageService().readPackage(source, KvxGeometry::Full);
    QStringList sourceNames;
    for (const MapLayerSource& layer : sourceLayers)
        sourceNames << layer.name;

    struct Case {
        const char* what;
        bool targetExists; // an older package is there
        int closeAtLayer;  // closed once this layer is being read
        bool destroy;      // the screen is destroyed instead
    };
    const Case cases[] = {
        {"closed at the first layer", false, 1, false},
        {"closed over an existing file", true, 1, false},
        {"destroyed at a later layer", true, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = dir.filePath(QStringLiteral("%1/Saved.kvx").arg(QLatin1String(c.what)));
        QDir().mkpath(QFileInfo(target).path());
        QByteArray old;
        if (c.targetExists) {
            package(QStringLiteral("older.kvx"), {{realSet(COLUMBUS), QStringLiteral("Older")}});
            ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("older.kvx")), target));
            old = test::readFile(target);
        }
        showViewer();
        addThroughRail({source});
        ASSERT_EQ(viewer->layers().size(), sourceLayers.size());
        // Closed (or destroyed) while layer closeAtLayer is being read.
        const QString reading = QStringLiteral("Reading full dataset %1 of ").arg(c.closeAtLayer);
        QString statusAtClose;
        ActWhen closeWhileReading([&] { return viewer && viewer->statusText().startsWith(reading); },
                                  [&] {
                                      statusAtClose = viewer->statusText();
                                      if (c.destroy)
                                          viewer.release()->deleteLater();
                                      else
                                          viewer->close();
                                  });
        saveThroughRail(target);
        ASSERT_TRUE(test::waitFor([&] { return closeWhileReading.acted(); }, 10000));

        // The file is always either the old one, whole, or the complete new one.
        std::vector<MapLayerSource> written;
        const bool replaced = test::waitFor(
            [&] {
                const QByteArray bytes = test::readFile(target);
                if (bytes.isEmpty() || bytes == old)
                    return false;
                written = KvxPackageService().decodePackage(bytes, target, KvxGeometry::Full);
                return true;
            },
            30000);
        ASSERT_TRUE(replaced);
        QStringList writtenNames;
        for (const MapLayerSource& layer : written)
            writtenNames << layer.name;
        EXPECT_EQ(writtenNames, sourceNames);
        for (std::size_t i = 0; i < written.size() && i < sourceLayers.size(); ++i)
            EXPECT_EQ(written[i].features.size(), sourceLayers[i].features.size()) << i;
        // Nothing was left beside it, and the closed screen was told nothing.
        ASSERT_TRUE(test::waitFor([&] { return QDir(QFileInfo(target).path()).entryList(QDir::Files).size() == 1; },
                                  10000));
        if (viewer) {
            EXPECT_EQ(viewer->statusText(), statusAtClose);
            EXPECT_TRUE(snack().isEmpty());
        }
        if (viewer)
            viewer->close();
        viewer.reset();
        test::settleEvents();
    }
}

TEST_F(DataViewerSaveWindowTest, AFileOfTheFinalNameIsReplacedOnlyWhenThePersonAgrees)
{
    const QString source = package(QStringLiteral("Field.kvx"),
                                   {{realSet(NC), QStringLiteral("Counties")}, {realSet(BALTIM), QStringLiteral("Houses")}});
    showViewer();
    addThroughRail({source});
    ASSERT_EQ(viewer->layers().size(), 2u);
    const QString existing = dir.filePath(QStringLiteral("o.zip.kvx"));

    struct Case {
        const char* what;
        bool single;          // Export Layer instead of Save
        const char* typed;    // the save dialog's answer
        const char* answer;   // the button clicked in the question; none when none is asked
        bool written;         // the file of the final name is written
    };
    const Case cases[] = {
        {"save, cancelled", false, "o.zip", "Cancel", false},
        {"save, replaced", false, "o.zip", "Replace", true},
        {"export layer, cancelled", true, "o.zip", "Cancel", false},
        {"export layer, replaced", true, "o.zip", "Replace", true},
        {"the dialog's own name", false, "o.zip.kvx", nullptr, true},
        {"a new final name", false, "n.zip", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(existing);
        QFile::remove(dir.filePath(QStringLiteral("n.zip.kvx")));
        package(QStringLiteral("o.zip.kvx"), {{realSet(COLUMBUS), QStringLiteral("Older")}});
        const QByteArray old = test::readFile(existing);
        const QString typed = dir.filePath(QString::fromLatin1(c.typed));
        const QString final = KvxPackageService::packagePath(typed);
        const QString statusBefore = viewer->statusText();

        if (c.single)
            exportLayerThroughMenu(1, typed);
        else
            saveThroughRail(typed);
        QWidget* question = test::findVisible(viewer.get(), replaceQuestion(QFileInfo(final).fileName()));
        if (c.answer == nullptr) {
            EXPECT_EQ(question, nullptr);
        } else {
            ASSERT_NE(question, nullptr);
            EXPECT_FALSE(viewer->isBusy());
            if (QString(c.what) == QLatin1String("save, replaced")) {
                QDir().mkpath(kGrabs);
                EXPECT_TRUE(viewer->grab().save(kGrabs + QStringLiteral("replace_question.png")));
            }
            ASSERT_TRUE(test::clickText(viewer.get(), QString::fromLatin1(c.answer)));
            EXPECT_TRUE(test::waitFor([&] { return viewer->findChild<ModalDialog*>() == nullptr; }, 2000));
        }
        waitUntilIdle();
        if (!c.written) {
            EXPECT_EQ(test::readFile(existing), old);
            EXPECT_EQ(viewer->statusText(), statusBefore);
            EXPECT_FALSE(QFile::exists(typed));
            continue;
        }
        EXPECT_EQ(namesIn(final), c.single ? QStringList{viewer->layerPanel()->row(1)->name()}
                                           : (QStringList{QStringLiteral("Counties"), QStringLiteral("Houses")}));
        EXPECT_FALSE(QFile::exists(typed) && typed != final);
        if (c.single)
            EXPECT_EQ(snack(), QStringLiteral("Layer exported successfully."));
        else
            EXPECT_EQ(viewer->statusText(), QStringLiteral("Export completed: ") + final);
    }
}

} // namespace
