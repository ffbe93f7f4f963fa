#include "graphics/ViewTiles.h"

#include <algorithm>

namespace graphics {

void ViewTiles::SetView(const PictureView& view) {
    tiles_.clear();
    uses_.clear();
    held_ = 0;
    view_ = view;
}

const TBitmap& ViewTiles::Tile(int column, int row) {
    const std::uint64_t key = std::uint64_t(std::uint32_t(row)) << 32 | std::uint32_t(column);
    if (const auto found = tiles_.find(key); found != tiles_.end()) {
        uses_.splice(uses_.begin(), uses_, found->second.Use);
        return found->second.Pixels;
    }
    TBitmap pixels = view_.Piece(Rect{column * TileSide, row * TileSide, (column + 1) * TileSide, (row + 1) * TileSide});
    const std::size_t bytes = pixels.BitsSize();
    // Older tiles make room first; the new one stays even when it alone is over the budget.
    while (!uses_.empty() && held_ + bytes > budget_) {
        const auto oldest = tiles_.find(uses_.back());
        held_ -= oldest->second.Pixels.BitsSize();
        tiles_.erase(oldest);
        uses_.pop_back();
    }
    uses_.push_front(key);
    held_ += bytes;
    return tiles_.emplace(key, Entry{std::move(pixels), uses_.begin()}).first->second.Pixels;
}

void ViewTiles::Draw(TBitmap& target, Rect rect, int left, int top) {
    // Clipped to the view and to the target, the rectangle keeping its place on the target.
    const int x0 = std::max({rect.Left, 0, rect.Left - left}), y0 = std::max({rect.Top, 0, rect.Top - top});
    const int x1 = std::min({rect.Right, view_.Width(), rect.Left - left + target.Width()});
    const int y1 = std::min({rect.Bottom, view_.Height(), rect.Top - top + target.Height()});
    if (view_.Empty() || x1 <= x0 || y1 <= y0) return;
    const int dx = left - rect.Left, dy = top - rect.Top;  // from the view to the target
    if (view_.Unscaled()) {  // the picture itself: nothing to keep
        target.CopyRect(Rect{x0 + dx, y0 + dy, x1 + dx, y1 + dy}, view_.Source(), Rect{x0, y0, x1, y1});
        return;
    }
    for (int row = y0 / TileSide; row * TileSide < y1; ++row)
        for (int column = x0 / TileSide; column * TileSide < x1; ++column) {
            const TBitmap& tile = Tile(column, row);
            const int tileLeft = column * TileSide, tileTop = row * TileSide;
            const int l = std::max(x0, tileLeft), t = std::max(y0, tileTop);
            const int r = std::min(x1, tileLeft + TileSide), b = std::min(y1, tileTop + TileSide);
            target.CopyRect(Rect{l + dx, t + dy, r + dx, b + dy}, tile,
                            Rect{l - tileLeft, t - tileTop, r - tileLeft, b - tileTop});
        }
}

}  // namespace graphics
