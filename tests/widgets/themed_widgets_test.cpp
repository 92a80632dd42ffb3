/*
 * Checks themed widgets in both the light and the dark theme. An unticked check box's outline must
 * stand out from the card behind it. A combo box's popup list must take the window theme's palette
 * and highlight colour. The file dialog must be the non-native one, in the theme's palette, with
 * full-width columns. Each case builds a themed root, shows a pane in it, and saves a grab to the
 * test output folder for inspection.
 */
#include "screens/designer/designer_test_support.h"
#include "widgets/desktop_services.h"
#include "widgets/outlined_field.h"
#include "widgets/themed_check_box.h"
#include "widgets/themed_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// Each test runs once per entry here: light first, then dark.
const Brightness kBrightnesses[] = {Brightness::light, Brightness::dark};

QString nameOf(Brightness brightness)
{
    return brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

void save(const QImage& image, const QString& name)
{
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name);
}

// Sum of the absolute RGB channel differences, from 0 to 765; for example, white against black
// gives 765. The tests require more than 200 for a visible outline and less than 8 for a matching
// highlight.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A pane filled with the card colour of its window's theme.
QWidget* card()
{
    // Filling its background makes the pane paint its palette's Window colour. The pane is
    // returned without a parent; showIn places it in the root.
    auto* pane = new QWidget();
    pane->setAutoFillBackground(true);
    return pane;
}

} // namespace

TEST(ThemedWidgets, AnUntickedCheckBoxStandsOutFromTheCardInBothThemes)
{
    for (const Brightness brightness : kBrightnesses) {
        auto root = test::themedRoot(brightness);
        QWidget* pane = card();
        QPalette palette = pane->palette();
        // The Window colour is set to dialogBackground, so the fill behind the box is the same
        // colour the outline is measured against.
        palette.setColor(QPalette::Window, AppTheme::build(brightness).dialogBackground);
        pane->setPalette(palette);
        auto* layout = new QVBoxLayout(pane);
        auto* unticked = new ThemedCheckBox(QStringLiteral("Polygon"), pane);
        auto* ticked = new ThemedCheckBox(QStringLiteral("Line"), pane);
        ticked->setChecked(true);
        layout->addWidget(unticked);
        layout->addWidget(ticked);
        layout->addStretch(1);
        test::showIn(*root, pane, QSize(240, 120));

        const AppTheme& theme = AppTheme::of(pane);
        // Only the unticked box's own rectangle is grabbed, mapped into root coordinates.
        const QImage image = root->grab(QRect(unticked->mapTo(root.get(), QPoint(0, 0)), unticked->size())).toImage();
        save(root->grab().toImage(), QStringLiteral("check_boxes_") + nameOf(brightness) + QStringLiteral(".png"));
        // The box's outline, left of the label, against the card.
        int strongest = 0;
        // The first 24 pixel columns are scanned, which cover the box to the left of the label.
        for (int x = 0; x < 24; ++x)
            for (int y = 0; y < image.height(); ++y)
                strongest = std::max(strongest, distance(image.pixelColor(x, y), theme.dialogBackground));
        EXPECT_GT(strongest, 200) << nameOf(brightness).toStdString();
        // A click on the label ticks it too.
        test::clickOn(unticked, QPoint(unticked->width() - 6, unticked->height() / 2));
        EXPECT_TRUE(unticked->isChecked());
    }
}

TEST(ThemedWidgets, ADropDownsListOpensInTheWindowsTheme)
{
    for (const Brightness brightness : kBrightnesses) {
        auto root = test::themedRoot(brightness);
        QWidget* pane = card();
        auto* layout = new QVBoxLayout(pane);
        OutlinedField* field =
            OutlinedField::comboBox(QStringLiteral("Geometry type"), {QStringLiteral("Point"), QStringLiteral("Line")});
        layout->addWidget(field);
        layout->addStretch(1);
        test::showIn(*root, pane, QSize(320, 240));
        QComboBox* combo = field->comboEditor();
        ASSERT_NE(dynamic_cast<ThemedComboBox*>(combo), nullptr);
        // processEvents lets the popup open and lay out before its palette is read and its
        // viewport grabbed.
        combo->showPopup();
        QApplication::processEvents();
        const QPalette expected = AppTheme::of(pane).palette();
        const QPalette shown = combo->view()->palette();
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::Window})
            EXPECT_EQ(shown.color(QPalette::Active, role), expected.color(QPalette::Active, role))
                << nameOf(brightness).toStdString() << " role " << role;
        // The entry shown is marked with the primary colour, not the toolkit's blue.
        const QRect current = combo->view()->visualRect(combo->view()->currentIndex());
        // The current row is sampled 2 px in from its left edge at its vertical centre.
        const QImage list = combo->view()->viewport()->grab().toImage();
        EXPECT_LT(distance(list.pixelColor(current.left() + 2, current.center().y()),
                           expected.color(QPalette::Active, QPalette::Highlight)),
                  8)
            << nameOf(brightness).toStdString();
        save(combo->view()->window()->grab().toImage(),
             QStringLiteral("drop_down_list_") + nameOf(brightness) + QStringLiteral(".png"));
        combo->hidePopup();
    }
}

TEST(ThemedWidgets, FileDialogsAreTheProgramsOwnInTheWindowsThemeWithWholeColumns)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder holds one file, so the dialog's detail view has a row whose columns can be
    // measured.
    ASSERT_TRUE(test::writeFile(folder.filePath(QStringLiteral("a rather long template name.kvf")), "{}"));
    for (const Brightness brightness : kBrightnesses) {
        auto root = test::themedRoot(brightness);
        QWidget* pane = card();
        test::showIn(*root, pane, QSize(1000, 700));
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
            const QPalette expected = AppTheme::of(pane).palette();
            EXPECT_EQ(dialog->palette().color(QPalette::Window), expected.color(QPalette::Window));
            EXPECT_EQ(dialog->palette().color(QPalette::Base), expected.color(QPalette::Base));
            auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(details, nullptr);
            (void)QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) > 0; }, 2000);
            QApplication::processEvents();
            QHeaderView* header = details->header();
            // Every column but the name shows its whole heading and texts; all fit the view.
            int total = 0;
            // Column 0, the name, may be narrower than its size hint. Every other column must be
            // at least its hint, and all column widths together must fit the viewport.
            for (int column = 0; column < header->count(); ++column) {
                total += header->sectionSize(column);
                if (column > 0)
                    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
            }
            EXPECT_LE(total, details->viewport()->width());
            save(dialog->grab().toImage(),
                 QStringLiteral("file_dialog_") + nameOf(brightness) + QStringLiteral(".png"));
            dialog->reject();
        });
        SystemDesktopServices services;
        EXPECT_EQ(services.openFile(pane, QStringLiteral("Open Lumecarta One template"), {QStringLiteral("kvf")},
                                    folder.path()),
                  std::nullopt);
        EXPECT_TRUE(seen);
    }
}
