#include "map_view/dash_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace formloom;

namespace {

// Each dash as the distances along the contour where it starts and ends, for a straight
// horizontal contour starting at x = 0.
std::vector<std::pair<double, double>> spans(const DashPieces& pieces)
{
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::span<const QPointF> piece = pieces.piece(i);
        out.emplace_back(piece.front().x(), piece.back().x());
    }
    return out;
}

// The dashes of walking the whole contour from its start, without any clipping: the
// pattern's lengths laid end to end.
std::vector<std::pair<double, double>> wholeWalk(double length, std::span<const double> pattern)
{
    std::vector<std::pair<double, double>> out;
    double position = 0.0;
    for (std::size_t index = 0; position < length; ++index) {
        const double end = std::min(position + pattern[index % pattern.size()], length);
        if (index % 2 == 0)
            out.emplace_back(position, end);
        position = end;
    }
    return out;
}

const QRectF kEverywhere(-1e12, -1e12, 2e12, 2e12);

} // namespace

TEST(DashPatternFor, LineStyles)
{
    const struct {
        const char* style;
        std::vector<double> pattern;
    } cases[] = {{"solid", {}},       {"dotted", {1.5, 4}},       {"dashDot", {10, 4, 2, 4}},
                 {"dashed", {10, 6}}, {"anything else", {10, 6}}, {"", {10, 6}}};
    for (const auto& c : cases) {
        const std::span<const double> pattern = dashPatternFor(QString::fromUtf8(c.style));
        EXPECT_EQ(std::vector<double>(pattern.begin(), pattern.end()), c.pattern) << c.style;
    }
}

TEST(AppendDashes, WholeContoursFollowThePattern)
{
    for (const char* style : {"dashed", "dotted", "dashDot"}) {
        const std::span<const double> pattern = dashPatternFor(QString::fromUtf8(style));
        DashPieces pieces;
        const std::vector<QPointF> line{QPointF(0, 0), QPointF(100, 0)};
        appendDashes(line, false, pattern, kEverywhere, pieces);
        const auto got = spans(pieces);
        const auto want = wholeWalk(100, pattern);
        ASSERT_EQ(got.size(), want.size()) << style;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << style << " dash " << i;
            EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << style << " dash " << i;
        }
    }
}

TEST(AppendDashes, DashesBendThroughVerticesAndRingsClose)
{
    const double pattern[] = {10, 6};
    // A right angle at distance 5 bends the first dash (0 to 10); the second (16 to 26)
    // lies on the leg down.
    DashPieces pieces;
    const std::vector<QPointF> bent{QPointF(0, 0), QPointF(5, 0), QPointF(5, 100)};
    appendDashes(bent, false, pattern, kEverywhere, pieces);
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_EQ(std::vector<QPointF>(pieces.piece(0).begin(), pieces.piece(0).end()),
              (std::vector<QPointF>{QPointF(0, 0), QPointF(5, 0), QPointF(5, 5)}));
    EXPECT_EQ(std::vector<QPointF>(pieces.piece(1).begin(), pieces.piece(1).end()),
              (std::vector<QPointF>{QPointF(5, 11), QPointF(5, 21)}));

    // A closed square of side 8 (length 32): dashes 0-10 round the first corner and 16-26
    // round the third, on into the closing side.
    pieces.clear();
    const std::vector<QPointF> square{QPointF(0, 0), QPointF(8, 0), QPointF(8, 8), QPointF(0, 8)};
    appendDashes(square, true, pattern, kEverywhere, pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(std::vector<QPointF>(pieces.piece(1).begin(), pieces.piece(1).end()),
              (std::vector<QPointF>{QPointF(8, 8), QPointF(0, 8), QPointF(0, 6)}));
}

// Clipped to a window, the dashes inside are those of the whole walk cut to the window,
// however far outside the line starts.
TEST(AppendDashes, ClippingKeepsThePhase)
{
    const double pattern[] = {10, 6};
    const struct {
        double start;
        double end;
    } lines[] = {{-1000, 1000}, {-123.25, 77.5}, {-1e9, 1e9}, {0, 1e9}};
    const QRectF window(0, -5, 100, 10);
    for (const auto& line : lines) {
        DashPieces pieces;
        const std::vector<QPointF> contour{QPointF(line.start, 0), QPointF(line.end, 0)};
        appendDashes(contour, false, pattern, window, pieces);
        // The whole walk, shifted to start at line.start and cut to [0, 100].
        std::vector<std::pair<double, double>> want;
        const double first = std::floor(-line.start / 16.0) * 16.0;
        for (double d = first; d + line.start < 100; d += 16) {
            const double a = std::max(d + line.start, 0.0);
            const double b = std::min(d + 10 + line.start, std::min(100.0, line.end));
            if (b > a)
                want.emplace_back(a, b);
        }
        const auto got = spans(pieces);
        ASSERT_EQ(got.size(), want.size()) << line.start;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << line.start << " dash " << i;
            EXPECT_NEAR(got[i].second, want[i].second, 1e-6) << line.start << " dash " << i;
        }
    }
}

TEST(AppendDashes, OutsideStretchesCutTheDashInProgress)
{
    // A line that leaves the window and comes back: the dash running out is cut at the
    // edge and a new one starts at the edge coming back in.
    const double pattern[] = {1000, 1};
    const QRectF window(0, 0, 10, 10);
    const std::vector<QPointF> excursion{QPointF(2, 5), QPointF(50, 5), QPointF(50, 8), QPointF(2, 8)};
    DashPieces pieces;
    appendDashes(excursion, false, pattern, window, pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(std::vector<QPointF>(pieces.piece(0).begin(), pieces.piece(0).end()),
              (std::vector<QPointF>{QPointF(2, 5), QPointF(10, 5)}));
    EXPECT_EQ(std::vector<QPointF>(pieces.piece(1).begin(), pieces.piece(1).end()),
              (std::vector<QPointF>{QPointF(10, 8), QPointF(2, 8)}));
}

TEST(AppendDashes, DegenerateContours)
{
    const double pattern[] = {10, 6};
    const struct {
        const char* what;
        std::vector<QPointF> contour;
        std::size_t dashes;
    } cases[] = {
        {"no points", {}, 0},
        {"one point", {QPointF(1, 1)}, 0},
        {"all at one place", {QPointF(1, 1), QPointF(1, 1), QPointF(1, 1)}, 0},
        {"a NaN point", {QPointF(0, 0), QPointF(NAN, 0), QPointF(5, 0)}, 0},
        {"a repeated vertex inside a dash", {QPointF(0, 0), QPointF(4, 0), QPointF(4, 0), QPointF(8, 0)}, 1},
    };
    for (const auto& c : cases) {
        DashPieces pieces;
        appendDashes(c.contour, false, pattern, kEverywhere, pieces);
        EXPECT_EQ(pieces.size(), c.dashes) << c.what;
    }
}
