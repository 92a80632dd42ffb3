#include "platform/textures/texture_registrar.h"
#include "platform/textures/texture_view.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace formloom::platform;

namespace {

// A texture that hands out frames of one colour at the size asked for.
struct SolidTexture {
    QRgb color;
    QImage image;
    PixelBuffer buffer;
    int calls = 0;

    const PixelBuffer* frame(std::size_t width, std::size_t height)
    {
        ++calls;
        image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        buffer = {image.constBits(), width, height};
        return &buffer;
    }
};

} // namespace

TEST(TextureRegistrar, RegistersMarksAndUnregisters)
{
    TextureRegistrar registrar;
    SolidTexture texture{qRgb(255, 0, 0), {}, {}};
    const int64_t first = registrar.registerTexture([&](std::size_t w, std::size_t h) { return texture.frame(w, h); });
    const int64_t second = registrar.registerTexture([](std::size_t, std::size_t) { return nullptr; });
    EXPECT_GE(first, 0);
    EXPECT_NE(first, second);

    QObject context;
    std::vector<int64_t> marked;
    const int token = registrar.addFrameListener(&context, [&marked](int64_t id) { marked.push_back(id); });
    EXPECT_TRUE(registrar.markFrameAvailable(first));
    EXPECT_FALSE(registrar.markFrameAvailable(999));
    EXPECT_TRUE(marked.empty()); // told later, on the listener's thread
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !marked.empty(); }, 2000));
    EXPECT_EQ(marked, std::vector<int64_t>{first});

    std::size_t width = 0;
    EXPECT_TRUE(registrar.withFrame(first, 3, 2, [&](const PixelBuffer& frame) { width = frame.width; }));
    EXPECT_EQ(width, 3u);
    EXPECT_FALSE(registrar.withFrame(second, 3, 2, [](const PixelBuffer&) {}));

    registrar.unregisterTexture(first);
    EXPECT_FALSE(registrar.withFrame(first, 3, 2, [](const PixelBuffer&) {}));
    EXPECT_FALSE(registrar.markFrameAvailable(first));
    registrar.removeFrameListener(token);
}

TEST(TextureRegistrar, UnregisterWaitsForACallbackInFlight)
{
    TextureRegistrar registrar;
    std::atomic<bool> inside = false;
    std::atomic<bool> finished = false;
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    PixelBuffer buffer{image.constBits(), 1, 1};
    const int64_t id = registrar.registerTexture([&](std::size_t, std::size_t) {
        inside = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        finished = true;
        return &buffer;
    });
    std::thread raster([&]() { registrar.withFrame(id, 1, 1, [](const PixelBuffer&) {}); });
    while (!inside)
        std::this_thread::yield();
    registrar.unregisterTexture(id);
    EXPECT_TRUE(finished);
    raster.join();
}

TEST(TextureView, PaintsTheFrameAtItsSizeAndRepaintsWhenMarked)
{
    TextureRegistrar registrar;
    SolidTexture texture{qRgb(0, 128, 255), {}, {}};
    const int64_t id = registrar.registerTexture([&](std::size_t w, std::size_t h) { return texture.frame(w, h); });
    TextureView view(registrar, id);
    view.resize(40, 30);
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixel(20, 15), qRgb(0, 128, 255));
    EXPECT_EQ(texture.image.size(), QSize(40, 30));

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(20);
    const int before = texture.calls;
    texture.color = qRgb(10, 20, 30);
    registrar.markFrameAvailable(id);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return texture.calls > before; }, 2000));
    EXPECT_EQ(view.grab().toImage().pixel(5, 5), qRgb(10, 20, 30));
}
