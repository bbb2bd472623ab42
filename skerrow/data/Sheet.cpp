/*
 * Packs named frame pictures into one sprite sheet and writes the sheet's two text descriptions.
 * Add places canvases left to right, starting a new row below the tallest frame so far when the
 * next one would pass width_. Alias gives an existing rectangle another name with its own offsets.
 * Build pastes the stored canvases at their places. Frm and Anm render frames_ as text, and Anm
 * also checks and writes animations that refer to frames by name.
 */
#include "skerrow/data/Sheet.h"

#include <algorithm>
#include <stdexcept>

namespace gen {

void Sheet::Add(const std::string& name, const Canvas& c, int ox, int oy)
{
    // A name longer than 31 characters is refused and the sheet is left unchanged.
    if (name.size() > 31) throw std::runtime_error("frame name too long: " + name);
    // Example with width_ 64: frames 30 wide land at x 0 and 30, and the third (60 + 30 > 64)
    // moves to x 0 on the next row.
    if (cx_ + c.Width() > width_) {
        cx_ = 0;
        cy_ += rowH_;
        rowH_ = 0;
    }
    FrameDef f{name, cx_, cy_, c.Width(), c.Height(), ox, oy};
    // Only Add stores a picture. Aliases live in frames_ alone and reuse the rectangle painted for
    // their original.
    pieces_.push_back({int(frames_.size()), c});
    frames_.push_back(f);
    cx_ += c.Width();
    rowH_ = std::max(rowH_, c.Height());
}

void Sheet::Alias(const std::string& name, const std::string& of, int ox, int oy)
{
    // The first frame with that name is copied, and it may itself be an alias.
    for (const FrameDef& f : frames_)
        if (f.name == of) {
            FrameDef a = f;
            a.name = name;
            a.ox = ox;
            a.oy = oy;
            frames_.push_back(a);
            return;
        }
    throw std::runtime_error("no frame " + of);
}

Canvas Sheet::Build() const
{
    // The sheet size comes from the frames' extents, not from width_, so a sheet narrower than its
    // row width is possible.
    int w = 0, h = 0;
    for (const FrameDef& f : frames_) {
        w = std::max(w, f.x + f.w);
        h = std::max(h, f.y + f.h);
    }
    // Even widths: the display layer warns about odd ones.
    Canvas out(std::max(w + (w & 1), 2), std::max(h, 1));
    for (const auto& [index, c] : pieces_) out.Paste(c, frames_[index].x, frames_[index].y, false);
    out.KeyTransparent(RGB(0, 0, 0));
    return out;
}

std::string Sheet::Frm() const
{
    std::string s;
    // Sections are numbered from 1 in the order frames were added, aliases included.
    for (size_t i = 0; i < frames_.size(); ++i) {
        const FrameDef& f = frames_[i];
        s += "[Sprite " + std::to_string(i + 1) + "]\nname = " + f.name + "\nrectsx = " + std::to_string(f.x) + ", " +
            std::to_string(f.y) + ", " + std::to_string(f.w) + ", " + std::to_string(f.h) +
            "\noffsxy = " + std::to_string(f.ox) + ", " + std::to_string(f.oy) + "\n\n";
    }
    return s;
}

std::string Sheet::Anm(const std::vector<Anim>& anims) const
{
    // A set over 128 frames or 64 animations is refused before any text is written.
    if (frames_.size() > 128 || anims.size() > 64) throw std::runtime_error("animation set too big");
    std::string s = "// frames of the sheet, then the animations over them\n*ALL_FRAMES\n{\n";
    for (const FrameDef& f : frames_)
        s += "  *F " + f.name + ", " + std::to_string(f.x) + ", " + std::to_string(f.y) + ", " + std::to_string(f.w) +
            ", " + std::to_string(f.h) + "\n";
    s += "}\n\n";
    for (const Anim& a : anims) {
        // The reader keeps 256 commands of an animation: each frame makes its two offsets, the
        // frame and the pause for its ticks.
        size_t commands = a.loop ? 1 : 0;
        // Example: three frames with ticks plus a loop make 3 * 4 + 1 = 13 commands.
        for (const auto& frame : a.frames) commands += frame.second > 0 ? 4 : 3;
        if (commands > 256) throw std::runtime_error("animation " + a.name + " is longer than 256 commands");
        s += "*ANIMATION " + a.name + "\n{\n";
        for (const auto& [frame, ticks] : a.frames) {
            bool known = false;
            // Each frame reference is matched exactly and case-sensitively against every defined
            // name.
            for (const FrameDef& f : frames_) known = known || f.name == frame;
            if (!known) throw std::runtime_error("animation " + a.name + " names no frame " + frame);
            // Offsets are written only when one of them is nonzero; for example, offX 2, offY 0
            // gives "*FRAME 2, 0, name".
            const std::string offset =
                a.offX || a.offY ? std::to_string(a.offX) + ", " + std::to_string(a.offY) + ", " : "";
            s += "  *FRAME " + offset + frame + (ticks > 0 ? ", " + std::to_string(ticks) : "") + "\n";
        }
        if (a.loop) s += "  *LOOP\n";
        s += "}\n\n";
    }
    return s;
}

}  // namespace gen
