/*
 * Tests reading and writing the stored window bounds. Each load case writes one value into its own
 * RegistryStore file and asks LoadWindowBounds for it against two side-by-side monitors; bounds
 * come back, as left, top, width and height, only for an exact 16-byte binary value whose width
 * and height are at least 200 and whose rectangle shares a pixel with a monitor. The save test
 * checks the raw bytes, reloads them, and checks how EncodeWindowBounds treats out-of-range edges.
 */
#include "host/runner/window_bounds.h"
#include "platform/registry/registry_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

using namespace formloom::host;
using formloom::platform::RegistryStore;

namespace {

// Kept as 64-bit so edges past the 32-bit range, such as kMax + 5, and widths such as kMax - kMin
// can be written without overflow.
constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax = std::numeric_limits<int32_t>::max();

// Two monitors side by side.
const std::vector<PixelRect> kMonitors{{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};

} // namespace

TEST(WindowBounds, StoredValuesAreUsedOnlyWhenSoundAndOnAMonitor)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> binary; // nullopt: a DWORD is stored instead
        std::optional<WindowBounds> expected;
    };
    // Edges are left, top, right, bottom; the load gives 1100 - 100 = 1000 wide and 820 - 120 =
    // 700 high.
    const QByteArray good = EncodeWindowBounds({100, 120, 1100, 820});
    const std::vector<Case> cases{
        {"16 bytes", good, WindowBounds{100, 120, 1000, 700}},
        {"15 bytes", good.left(15), std::nullopt},
        {"17 bytes", good + '\0', std::nullopt},
        {"empty", QByteArray(), std::nullopt},
        {"a value of another type", std::nullopt, std::nullopt},
        {"199 wide", EncodeWindowBounds({0, 0, 199, 500}), std::nullopt},
        {"199 high", EncodeWindowBounds({0, 0, 500, 199}), std::nullopt},
        {"200 by 200", EncodeWindowBounds({0, 0, 200, 200}), WindowBounds{0, 0, 200, 200}},
        {"right of left", EncodeWindowBounds({500, 500, 100, 900}), std::nullopt},
        {"on the second monitor", EncodeWindowBounds({2000, 100, 2500, 600}), WindowBounds{2000, 100, 500, 500}},
        {"partly off the screens", EncodeWindowBounds({-150, -150, 300, 300}), WindowBounds{-150, -150, 450, 450}},
        {"off every monitor", EncodeWindowBounds({4000, 0, 4400, 400}), std::nullopt},
        {"touching a monitor's edge", EncodeWindowBounds({-300, 0, 0, 300}), std::nullopt},
        {"below the monitors", EncodeWindowBounds({0, 1080, 400, 1480}), std::nullopt},
        {"the whole 32-bit plane", EncodeWindowBounds({kMin, kMin, kMax, kMax}),
         WindowBounds{kMin, kMin, kMax - kMin, kMax - kMin}},
        // 32-bit subtraction would wrap these to widths of 301.
        {"edges crossed at the extremes", EncodeWindowBounds({kMax, 0, kMin + 300, 300}), std::nullopt},
        {"heights crossed at the extremes", EncodeWindowBounds({0, kMax, 300, kMin + 300}), std::nullopt},
        {"far left corner", EncodeWindowBounds({kMin, kMin, kMin + 300, kMin + 300}), std::nullopt},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // A separate file per case keeps one case's value from being read by the next; the 16
        // bytes file is reopened below.
        RegistryStore registry(dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".registry")), {});
        if (c.binary)
            ASSERT_TRUE(registry.writeBinary(kWindowBoundsKey, kWindowBoundsValue, *c.binary));
        else
            ASSERT_TRUE(registry.writeDword(kWindowBoundsKey, kWindowBoundsValue, 16));
        EXPECT_EQ(LoadWindowBounds(registry, kMonitors), c.expected) << c.name;
    }
    RegistryStore nothingStored(dir.filePath(QStringLiteral("none.registry")), {});
    EXPECT_EQ(LoadWindowBounds(nothingStored, kMonitors), std::nullopt);
    // Even with valid stored bounds, an empty monitor list leaves nothing to overlap, so no bounds
    // are used.
    EXPECT_EQ(LoadWindowBounds(RegistryStore(dir.filePath(QStringLiteral("16 bytes.registry")), {}), {}), std::nullopt)
        << "no monitor at all";
}

TEST(WindowBounds, SavedAsFourLittleEndianEdges)
{
    QTemporaryDir dir;
    RegistryStore registry(dir.filePath(QStringLiteral("user.registry")), {});
    ASSERT_TRUE(SaveWindowBounds(registry, {16, 32, 1456, 932}));
    EXPECT_EQ(registry.readBinary(QStringLiteral("software\\lumecarta one\\formloom"), QStringLiteral("windowbounds")),
              QByteArray("\x10\x00\x00\x00\x20\x00\x00\x00\xb0\x05\x00\x00\xa4\x03\x00\x00", 16));
    // Saved with right 1456 and bottom 932, the bounds load as 1456 - 16 = 1440 wide and 932 - 32
    // = 900 high.
    EXPECT_EQ(LoadWindowBounds(registry, kMonitors), (WindowBounds{16, 32, 1440, 900}));
    // Negative edges keep their sign; edges past the 32-bit range stop at its ends.
    EXPECT_EQ(EncodeWindowBounds({-8, -1, kMax + 5, kMin - 5}),
              QByteArray("\xf8\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f\x00\x00\x00\x80", 16));
}
