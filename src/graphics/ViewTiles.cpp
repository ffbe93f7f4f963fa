/*
 * Paints a rectangle of a zoomed view from cached tiles, making the missing ones on the way. Draw
 * clips the request, copies straight from the source when the view is unscaled, and otherwise
 * makes the whole area as one piece or goes row by row. New tiles enter through Keep, which holds
 * the map, the use list and the byte count in step. A changed view must go through SetView, since
 * tiles are keyed by column and row alone.
 */
#include "graphics/ViewTiles.h"

#include <algorithm>

namespace graphics {

void ViewTiles::SetView(const PictureView& view) {
    // The tiles' pixels wait for the new view's tiles; only full-size ones are of any use.
    std::size_t spare = 0;
    for (const TBitmap& t : spare_) spare += t.BitsSize();
    for (auto& [key, entry] : tiles_) {
        TBitmap& pixels = entry.Pixels;
        // Spares left from earlier views count too, so repeated view changes cannot pile up more
        // than the budget. held_ does not include them.
        if (pixels.Width() == TileSide && pixels.Height() == TileSide && spare + pixels.BitsSize() <= budget_) {
            spare += pixels.BitsSize();
            spare_.push_back(std::move(pixels));
        }
    }
    tiles_.clear();
    uses_.clear();
    held_ = 0;
    view_ = view;
}

// Tiles at the right and bottom stop at the view's edge: in a view 600 wide, column 2 spans 512 to
// 600, 88 pixels.
Rect ViewTiles::TileRect(int column, int row) const {
    return Rect{column * TileSide, row * TileSide, std::min((column + 1) * TileSide, view_.Width()),
                std::min((row + 1) * TileSide, view_.Height())};
}

// A reused bitmap still holds old pixels, so the caller must overwrite all of it. SetView saves
// full-size tiles only, so a cut-off edge tile gets a fresh bitmap.
TBitmap ViewTiles::NewTile(const Rect& r) {
    for (auto it = spare_.begin(); it != spare_.end(); ++it)
        if (it->Format() == view_.Format() && it->Width() == r.Width() && it->Height() == r.Height() &&
            it->Palette() == view_.Palette()) {
            TBitmap pixels = std::move(*it);
            spare_.erase(it);
            return pixels;
        }
    TBitmap pixels(view_.Format());
    if (!view_.Palette().empty()) pixels.SetPalette(view_.Palette());
    pixels.SetSize(r.Width(), r.Height());
    return pixels;
}

// The reference lasts until the tile is dropped, which a later Keep or SetView may do; DrawRow
// copies from it before asking for another.
const TBitmap& ViewTiles::Tile(int column, int row) {
    const std::uint64_t key = Key(column, row);
    if (const auto found = tiles_.find(key); found == tiles_.end()) {
        const Rect r = TileRect(column, row);
        TBitmap pixels = NewTile(r);
        view_.Draw(pixels, r);
        Keep(key, std::move(pixels));
    } else {
        // Splicing moves the list node itself, so the iterator stored in the entry stays valid.
        uses_.splice(uses_.begin(), uses_, found->second.Use);
    }
    return tiles_.find(key)->second.Pixels;
}

// The key must not be held yet: emplace would leave the old entry in place while uses_ and held_
// counted a second one.
void ViewTiles::Keep(std::uint64_t key, TBitmap pixels) {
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
    tiles_.emplace(key, Entry{std::move(pixels), uses_.begin()});
}

void ViewTiles::DrawRow(TBitmap& target, int row, int x0, int x1, int y0, int y1, int dx, int dy) {
    // Held tiles are trimmed from both ends only. With columns 0 to 4 wanted and 0 and 3 held, the
    // piece covers 1 to 4, column 3 included. A single missing tile is left to Tile.
    int first = x0 / TileSide, last = (x1 - 1) / TileSide;
    while (first <= last && tiles_.count(Key(first, row))) ++first;
    while (last >= first && tiles_.count(Key(last, row))) --last;
    int madeFrom = 0, madeTo = 0;  // the view's columns drawn from a new piece
    if (last > first) {
        DrawNew(target, first, last, row, row, x0, x1, y0, y1, dx, dy);
        madeFrom = std::max(x0, first * TileSide), madeTo = std::min(x1, TileRect(last, row).Right);
    }
    for (int column = x0 / TileSide; column * TileSide < x1; ++column) {
        const int tileLeft = column * TileSide, tileTop = row * TileSide;
        const int l = std::max(x0, tileLeft), r = std::min(x1, tileLeft + TileSide);
        if (l >= madeFrom && r <= madeTo) continue;  // drawn from the new piece
        const TBitmap& tile = Tile(column, row);
        target.CopyRect(Rect{l + dx, y0 + dy, r + dx, y1 + dy}, tile,
                        Rect{l - tileLeft, y0 - tileTop, r - tileLeft, y1 - tileTop});
    }
}

void ViewTiles::DrawNew(TBitmap& target, int firstColumn, int lastColumn, int firstRow, int lastRow, int x0, int x1,
                        int y0, int y1, int dx, int dy) {
    const Rect last = TileRect(lastColumn, lastRow);
    const Rect span{firstColumn * TileSide, firstRow * TileSide, last.Right, last.Bottom};
    const TBitmap piece = view_.Piece(span);
    const int l = std::max(x0, span.Left), t = std::max(y0, span.Top);
    const int r = std::min(x1, span.Right), b = std::min(y1, span.Bottom);
    // Drawn before any tile is kept, so evictions in the loop below cannot leave gaps on the
    // target.
    target.CopyRect(Rect{l + dx, t + dy, r + dx, b + dy}, piece,
                    Rect{l - span.Left, t - span.Top, r - span.Left, b - span.Top});
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (tiles_.count(Key(column, row))) continue;
            const Rect tile = TileRect(column, row);
            TBitmap pixels = NewTile(tile);
            pixels.CopyRect(Rect{0, 0, tile.Width(), tile.Height()}, piece,
                            Rect{tile.Left - span.Left, tile.Top - span.Top, tile.Right - span.Left, tile.Bottom - span.Top});
            Keep(Key(column, row), std::move(pixels));
        }
}

void ViewTiles::Draw(TBitmap& target, Rect rect, int left, int top) {
    // Clipped to the view and to the target, the rectangle keeping its place on the target.
    const int x0 = std::max({rect.Left, 0, rect.Left - left}), y0 = std::max({rect.Top, 0, rect.Top - top});
    // rect.Left - left is the view column landing on target column 0. With rect.Left 100, left -20
    // and a target 640 wide, x runs from 120 to at most 760, and dx is -120.
    const int x1 = std::min({rect.Right, view_.Width(), rect.Left - left + target.Width()});
    const int y1 = std::min({rect.Bottom, view_.Height(), rect.Top - top + target.Height()});
    if (view_.Empty() || x1 <= x0 || y1 <= y0) return;
    const int dx = left - rect.Left, dy = top - rect.Top;  // from the view to the target
    if (view_.Unscaled()) {  // the picture itself: nothing to keep
        target.CopyRect(Rect{x0 + dx, y0 + dy, x1 + dx, y1 + dy}, view_.Source(), Rect{x0, y0, x1, y1});
        return;
    }
    // None of it made yet (the first paint at a magnification): made as one piece, as long as
    // its tiles fit the budget; else row by row.
    const int c0 = x0 / TileSide, c1 = (x1 - 1) / TileSide, r0 = y0 / TileSide, r1 = (y1 - 1) / TileSide;
    const std::size_t tiles = std::size_t(c1 - c0 + 1) * (r1 - r0 + 1);
    // Edge tiles are counted at full size, so the estimate errs high. A 1920 by 1080 area from the
    // view's origin touches 8 by 5 tiles, 10 MiB at 32 bits.
    const std::size_t tileBytes = TBitmap::StrideFor(TileSide, view_.Format()) * TileSide;
    bool none = tiles > 1 && tiles * tileBytes <= budget_;
    for (int row = r0; none && row <= r1; ++row)
        for (int column = c0; none && column <= c1; ++column) none = !tiles_.count(Key(column, row));
    if (none) return DrawNew(target, c0, c1, r0, r1, x0, x1, y0, y1, dx, dy);
    for (int row = r0; row <= r1; ++row)
        DrawRow(target, row, x0, x1, std::max(y0, row * TileSide), std::min(y1, (row + 1) * TileSide), dx, dy);
}

}  // namespace graphics
