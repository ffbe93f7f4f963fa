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

void ViewTiles::Draw(TBitmap& target, Rect rect) {
    rect.Left = std::max(rect.Left, 0), rect.Top = std::max(rect.Top, 0);
    rect.Right = std::min(rect.Right, view_.Width()), rect.Bottom = std::min(rect.Bottom, view_.Height());
    if (view_.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
    if (view_.Unscaled()) return view_.Draw(target, rect);  // the picture itself: nothing to keep
    for (int row = rect.Top / TileSide; row * TileSide < rect.Bottom; ++row)
        for (int column = rect.Left / TileSide; column * TileSide < rect.Right; ++column) {
            const TBitmap& tile = Tile(column, row);
            const int left = std::max(rect.Left, column * TileSide), top = std::max(rect.Top, row * TileSide);
            const int right = std::min(rect.Right, (column + 1) * TileSide), bottom = std::min(rect.Bottom, (row + 1) * TileSide);
            target.CopyRect(Rect{left - rect.Left, top - rect.Top, right - rect.Left, bottom - rect.Top}, tile,
                            Rect{left - column * TileSide, top - row * TileSide, right - column * TileSide,
                                 bottom - row * TileSide});
        }
}

}  // namespace graphics
