#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "graphics/PictureView.h"

namespace graphics {

// Pieces of a picture view kept for the next paint, so that scrolling and repainting do not make
// the same pixels again: square tiles of the zoomed picture, each made when first asked for and
// dropped least recently used first once they hold more than the budget. The default, 32 MiB,
// holds some four full-HD screens of 32-bit pixels.
class ViewTiles {
public:
    static constexpr int TileSide = 256;
    static constexpr std::size_t DefaultBudget = 32u << 20;

    explicit ViewTiles(std::size_t budgetBytes = DefaultBudget) : budget_(budgetBytes) {}

    // A new view (a new picture, magnification or way of scaling): every tile is dropped.
    void SetView(const PictureView& view);
    const PictureView& View() const { return view_; }

    // The rectangle of the view drawn onto target with its top left at (left, top); what lies
    // outside the view or the target is left alone. target is in the view's pixel format. Fails
    // with OutOfResources.
    void Draw(TBitmap& target, Rect rect, int left = 0, int top = 0);

    std::size_t HeldBytes() const { return held_; }

private:
    struct Entry {
        TBitmap Pixels;
        std::list<std::uint64_t>::iterator Use;
    };
    static std::uint64_t Key(int column, int row) {
        return std::uint64_t(std::uint32_t(row)) << 32 | std::uint32_t(column);
    }
    Rect TileRect(int column, int row) const;
    const TBitmap& Tile(int column, int row);
    // The part of one row of tiles inside [x0, x1) drawn with the offset (dx, dy). The tiles it
    // lacks are made as one piece, drawn from it and kept: a paint's pixels are made in a call
    // or two per row of tiles, not in one per tile.
    void DrawRow(TBitmap& target, int row, int x0, int x1, int y0, int y1, int dx, int dy);
    // The tiles of those columns and rows made as one piece, its part inside [x0, x1) × [y0, y1)
    // drawn with the offset, and those not held kept.
    void DrawNew(TBitmap& target, int firstColumn, int lastColumn, int firstRow, int lastRow, int x0, int x1, int y0,
                 int y1, int dx, int dy);
    // A bitmap for a tile of that rectangle: one of the last view's when there is one of its
    // size, so a slider step reuses memory instead of asking the system for fresh pages.
    TBitmap NewTile(const Rect& r);
    void Keep(std::uint64_t key, TBitmap pixels);

    PictureView view_;
    std::size_t budget_;
    std::size_t held_ = 0;
    std::unordered_map<std::uint64_t, Entry> tiles_;
    std::list<std::uint64_t> uses_;  // most recently used first
    std::vector<TBitmap> spare_;     // the pixels of dropped tiles, within the budget
};

}  // namespace graphics
