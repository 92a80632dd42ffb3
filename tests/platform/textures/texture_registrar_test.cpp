#include "platform/textures/texture_registrar.h"
#include "platform/textures/texture_view.h"

#include "support/thread_gate.h"

#include <QImage>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace formloom::platform;
using formloom::test::ThreadGate;

namespace {

constexpr int kWaitMs = 5000;

// A texture that hands out frames of one colour at the size asked for, noting the sizes and
// the threads it was called on. `gate`, when set, holds every call until it is opened.
struct SolidTexture {
    std::mutex mutex;
    std::atomic<QRgb> color = qRgb(255, 0, 0);
    std::atomic<bool> noSurface = false;
    std::atomic<ThreadGate*> gate = nullptr;
    std::atomic<int> calls = 0;
    std::vector<QSize> sizes;
    std::vector<QThread*> threads;
    QImage image;
    PixelBuffer buffer;

    FrameCallback callback()
    {
        return [this](std::size_t w, std::size_t h) { return frame(w, h); };
    }

    const PixelBuffer* frame(std::size_t width, std::size_t height)
    {
        if (ThreadGate* held = gate)
            held->arriveAndWait();
        std::lock_guard lock(mutex);
        ++calls;
        sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
        threads.push_back(QThread::currentThread());
        if (noSurface)
            return nullptr;
        image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
        image.fill(color.load());
        buffer = {image.constBits(), width, height};
        return &buffer;
    }
};

// The latest frame of a texture as an image (null when there is none).
QImage latestImage(const TextureRegistrar& registrar, int64_t id)
{
    const auto frame = registrar.latestFrame(id);
    if (!frame)
        return {};
    return QImage(frame->pixels.data(), static_cast<int>(frame->width), static_cast<int>(frame->height),
                  static_cast<qsizetype>(frame->width * 4), QImage::Format_ARGB32_Premultiplied)
        .copy();
}

bool waitForFrames(const TextureRegistrar& registrar, int64_t id, uint64_t count)
{
    return QTest::qWaitFor([&]() { return registrar.finishedFrameCount(id) >= count; }, kWaitMs);
}

} // namespace

TEST(TextureRegistrar, DrawsMarkedFramesOnItsRasterThreadAtTheViewSize)
{
    SolidTexture texture;
    TextureRegistrar registrar;
    const int64_t first = registrar.registerTexture(texture.callback());
    const int64_t second = registrar.registerTexture([](std::size_t, std::size_t) { return nullptr; });
    EXPECT_GE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_FALSE(registrar.markFrameAvailable(999));

    QObject context;
    std::vector<int64_t> finished;
    const int token = registrar.addFrameListener(&context, [&finished](int64_t id) { finished.push_back(id); });
    // No view has told a size yet: nothing is drawn.
    EXPECT_TRUE(registrar.markFrameAvailable(first));
    QTest::qWait(30);
    EXPECT_EQ(texture.calls, 0);

    registrar.setFrameSize(first, 3, 2);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !finished.empty(); }, kWaitMs));
    EXPECT_EQ(finished, std::vector<int64_t>{first});
    EXPECT_EQ(latestImage(registrar, first).size(), QSize(3, 2));
    EXPECT_EQ(latestImage(registrar, first).pixel(1, 1), qRgb(255, 0, 0));
    {
        std::lock_guard lock(texture.mutex);
        ASSERT_EQ(texture.threads.size(), 1u);
        EXPECT_NE(texture.threads[0], QThread::currentThread());
    }

    // A marked frame is drawn at the size last told.
    texture.color = qRgb(0, 0, 255);
    registrar.markFrameAvailable(first);
    ASSERT_TRUE(waitForFrames(registrar, first, 2));
    EXPECT_EQ(latestImage(registrar, first).pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(texture.sizes.back(), QSize(3, 2));

    // A texture whose callback gives nothing never has a frame.
    registrar.setFrameSize(second, 4, 4);
    registrar.markFrameAvailable(first);
    ASSERT_TRUE(waitForFrames(registrar, first, 3));
    EXPECT_TRUE(latestImage(registrar, second).isNull());

    registrar.unregisterTexture(first);
    EXPECT_FALSE(registrar.markFrameAvailable(first));
    EXPECT_TRUE(latestImage(registrar, first).isNull());
    registrar.removeFrameListener(token);
}

// A texture whose first frame, at `width` by `height`, is held inside its callback.
struct HeldFrame {
    HeldFrame(std::size_t width, std::size_t height)
    {
        texture.gate = &gate;
        id = registrar.registerTexture(texture.callback());
        registrar.setFrameSize(id, width, height);
        gate.waitUntilArrived();
    }

    // The registrar goes first, so no callback runs into a texture that has gone.
    SolidTexture texture;
    ThreadGate gate;
    TextureRegistrar registrar;
    int64_t id = 0;
};

TEST(TextureRegistrar, RequestsDuringAFrameGiveOneMoreAndNoSurfaceKeepsTheLastFrame)
{
    HeldFrame held(2, 2);
    auto& [texture, gate, registrar, id] = held;
    // Five requests and a new size while the first frame is being drawn: one more frame, at
    // the newest size.
    for (int i = 0; i < 5; ++i)
        registrar.markFrameAvailable(id);
    registrar.setFrameSize(id, 5, 4);
    gate.open();
    ASSERT_TRUE(waitForFrames(registrar, id, 2));
    QTest::qWait(50);
    EXPECT_EQ(texture.calls, 2);
    EXPECT_EQ(texture.sizes, (std::vector<QSize>{{2, 2}, {5, 4}}));

    texture.noSurface = true;
    registrar.markFrameAvailable(id);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return texture.calls == 3; }, kWaitMs));
    QTest::qWait(20);
    EXPECT_EQ(registrar.finishedFrameCount(id), 2u);
    EXPECT_EQ(latestImage(registrar, id).size(), QSize(5, 4));
}

TEST(TextureRegistrar, UnregisterWaitsForACallbackInFlight)
{
    HeldFrame held(1, 1);
    auto& [texture, gate, registrar, id] = held;
    std::atomic<bool> unregistered = false;
    std::thread closing([&]() {
        registrar.unregisterTexture(id);
        unregistered = true;
    });
    QTest::qWait(50);
    EXPECT_FALSE(unregistered); // still waiting for the callback
    gate.open();
    closing.join();
    EXPECT_TRUE(unregistered);
    EXPECT_EQ(texture.calls, 1);
}

TEST(TextureView, PaintsTheNewestFrameAtItsSizeWithoutWaitingForOneInProgress)
{
    SolidTexture texture;
    TextureRegistrar registrar;
    texture.color = qRgb(0, 128, 255);
    const int64_t id = registrar.registerTexture(texture.callback());
    TextureView view(registrar, id);
    view.resize(40, 30);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(waitForFrames(registrar, id, 1));
    EXPECT_EQ(texture.sizes.back(), QSize(40, 30));
    EXPECT_EQ(view.grab().toImage().pixel(20, 15), qRgb(0, 128, 255));

    texture.color = qRgb(10, 20, 30);
    registrar.markFrameAvailable(id);
    ASSERT_TRUE(waitForFrames(registrar, id, 2));
    EXPECT_EQ(view.grab().toImage().pixel(5, 5), qRgb(10, 20, 30));

    // While the raster thread is held inside a frame, the view still paints the last one.
    ThreadGate gate;
    texture.gate = &gate;
    texture.color = qRgb(200, 0, 0);
    view.resize(60, 30);
    gate.waitUntilArrived();
    const QImage during = view.grab().toImage();
    EXPECT_EQ(during.size(), QSize(60, 30));
    EXPECT_EQ(during.pixel(30, 15), qRgb(10, 20, 30));
    gate.open();
    ASSERT_TRUE(waitForFrames(registrar, id, 3));
    EXPECT_EQ(texture.sizes.back(), QSize(60, 30));
    EXPECT_EQ(view.grab().toImage().pixel(30, 15), qRgb(200, 0, 0));
    texture.gate = nullptr;

    // A hidden view asks for no frames; shown again, it gets one.
    view.hide();
    registrar.markFrameAvailable(id);
    QTest::qWait(30);
    EXPECT_EQ(registrar.finishedFrameCount(id), 3u);
    view.show();
    ASSERT_TRUE(waitForFrames(registrar, id, 4));
}
