#include "map_view/label_blocked_cells.h"

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

constexpr int kWordBits = 64;
// The rounding room per logical pixel of view.
constexpr double kSlackPerPixel = 1e-7;

bool finiteSide(double side)
{
    return side > 0.0 && std::isfinite(side);
}

// A cell index from a coordinate already divided by the cell side, held within
// [lowest, highest] as a double first so that no conversion leaves the range.
int heldIndex(double cells, int lowest, int highest)
{
    return static_cast<int>(std::clamp(cells, double(lowest), double(highest)));
}

// floor(cells) and ceil(cells) held within [lowest, highest], without a call into the
// maths library (the baseline instruction set has no rounding instruction).
int heldFloor(double cells, int lowest, int highest)
{
    const int i = heldIndex(cells, lowest, highest);
    return double(i) > cells ? i - 1 : i;
}

int heldCeil(double cells, int lowest, int highest)
{
    const int i = heldIndex(cells, lowest, highest);
    return double(i) < cells ? i + 1 : i;
}

std::uint64_t bitsFrom(int first, int last)
{
    const std::uint64_t upToLast = last >= kWordBits - 1 ? ~std::uint64_t(0) : (std::uint64_t(1) << (last + 1)) - 1;
    return upToLast & (~std::uint64_t(0) << first);
}

} // namespace

void LabelBlockedCells::reset(QSizeF view)
{
    margin_ = std::numeric_limits<double>::quiet_NaN();
    bits_.clear();
    if (!finiteSide(view.width()) || !finiteSide(view.height())) {
        columns_ = rows_ = wordsPerRow_ = 0;
        return;
    }
    const double longest = std::max(view.width(), view.height());
    cellSide_ = std::max(kCellSide, longest / kMostCellsPerSide);
    columns_ = heldIndex(std::ceil(view.width() / cellSide_), 1, kMostCellsPerSide);
    rows_ = heldIndex(std::ceil(view.height() / cellSide_), 1, kMostCellsPerSide);
    wordsPerRow_ = (columns_ + kWordBits - 1) / kWordBits;
    slack_ = kSlackPerPixel * (1.0 + view.width() + view.height());
    bits_.assign(static_cast<std::size_t>(wordsPerRow_) * static_cast<std::size_t>(rows_), 0);
}

void LabelBlockedCells::rebuild(double margin, std::span<const MapRect> rects)
{
    std::fill(bits_.begin(), bits_.end(), 0);
    margin_ = margin;
    for (const MapRect& rect : rects)
        add(rect);
}

void LabelBlockedCells::markRow(int row, int firstColumn, int lastColumn)
{
    std::uint64_t* words = bits_.data() + static_cast<std::size_t>(row) * wordsPerRow_;
    for (int word = firstColumn / kWordBits; word <= lastColumn / kWordBits; ++word) {
        const int from = std::max(firstColumn - word * kWordBits, 0);
        const int to = std::min(lastColumn - word * kWordBits, kWordBits - 1);
        words[word] |= bitsFrom(from, to);
    }
}

void LabelBlockedCells::add(const MapRect& rect)
{
    if (columns_ == 0 || !(margin_ > 0.0) || std::isnan(rect.left) || std::isnan(rect.top) || std::isnan(rect.right) ||
        std::isnan(rect.bottom))
        return;
    // A box of half-side `margin` centred strictly within the rectangle grown by `margin`
    // overlaps it; the cells wholly inside that grown rectangle, less the slack, are blocked.
    const double reach = margin_ - slack_;
    const int firstColumn = heldFloor((rect.left - reach) / cellSide_, -1, columns_) + 1;
    const int lastColumn = heldCeil((rect.right + reach) / cellSide_, 0, columns_ + 1) - 2;
    const int firstRow = heldFloor((rect.top - reach) / cellSide_, -1, rows_) + 1;
    const int lastRow = heldCeil((rect.bottom + reach) / cellSide_, 0, rows_ + 1) - 2;
    if (firstColumn > lastColumn || firstColumn >= columns_ || lastColumn < 0)
        return;
    for (int row = std::max(firstRow, 0); row <= std::min(lastRow, rows_ - 1); ++row)
        markRow(row, std::max(firstColumn, 0), std::min(lastColumn, columns_ - 1));
}

bool LabelBlockedCells::blockedAround(QPointF p, double reach) const
{
    if (columns_ == 0 || !(margin_ > 0.0))
        return false;
    const double r = std::abs(reach) * (1.0 + 1e-9) + slack_;
    const double left = p.x() - r;
    const double top = p.y() - r;
    const double right = p.x() + r;
    const double bottom = p.y() + r;
    // Beyond the view nothing is marked (and NaN fails here too).
    if (!(left >= 0.0 && top >= 0.0 && right < columns_ * cellSide_ && bottom < rows_ * cellSide_))
        return false;
    const int firstColumn = static_cast<int>(left / cellSide_);
    const int lastColumn = std::min(static_cast<int>(right / cellSide_), columns_ - 1);
    const int firstRow = static_cast<int>(top / cellSide_);
    const int lastRow = std::min(static_cast<int>(bottom / cellSide_), rows_ - 1);
    const int firstWord = firstColumn / kWordBits;
    const int lastWord = lastColumn / kWordBits;
    // The square's columns as masks of the words they fall in, the same in every row.
    const std::uint64_t firstMask =
        bitsFrom(firstColumn - firstWord * kWordBits,
                 firstWord == lastWord ? lastColumn - firstWord * kWordBits : kWordBits - 1);
    const std::uint64_t lastMask = bitsFrom(0, lastColumn - lastWord * kWordBits);
    const std::uint64_t* rowWords = bits_.data() + static_cast<std::size_t>(firstRow) * wordsPerRow_;
    for (int row = firstRow; row <= lastRow; ++row, rowWords += wordsPerRow_) {
        if ((rowWords[firstWord] & firstMask) != firstMask)
            return false;
        for (int word = firstWord + 1; word < lastWord; ++word) {
            if (rowWords[word] != ~std::uint64_t(0))
                return false;
        }
        if (lastWord != firstWord && (rowWords[lastWord] & lastMask) != lastMask)
            return false;
    }
    return true;
}

} // namespace formloom
