#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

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
    const TBitmap& Tile(int column, int row);

    PictureView view_;
    std::size_t budget_;
    std::size_t held_ = 0;
    std::unordered_map<std::uint64_t, Entry> tiles_;
    std::list<std::uint64_t> uses_;  // most recently used first
};

}  // namespace graphics
