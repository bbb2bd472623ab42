// The keyboard and the mouse in a dialog, as the desktop's dialog manager handles them: Tab and the
// arrows move, Enter and Escape answer, mnemonics, clicks, drags off a button, lists and scroll bars.
#include "platform/dialogs/dialogs_internal.h"
#include "platform/win32/platform_internal.h"

#include <algorithm>
#include <cctype>
#include <string>

using namespace dialogs_detail;

// --- Keyboard ---------------------------------------------------------------------------------
namespace {

// The first focusable DefButton in control order; when there is none, Enter falls back to sending
// IDOK.
Control* DefaultButton(Dialog* d)
{
    for (auto& c : d->controls)
        if (c->kind == DialogControlKind::DefButton && Focusable(c.get())) return c.get();
    return nullptr;
}

// Walks from the control's index while the controls are still radio buttons and clicks the first
// focusable one, so arrows stay inside the group and never wrap. For example, with radios at 3, 4
// and 5 where 4 is disabled, Down from 3 skips 4 and clicks 5.
void RadioStep(Dialog* d, Control* c, int step)
{
    int i = IndexOf(d, c) + step;
    while (i >= 0 && i < static_cast<int>(d->controls.size()) &&
           d->controls[i]->kind == DialogControlKind::RadioButton) {
        Control* next = d->controls[i].get();
        if (Focusable(next)) {
            Click(d, next);
            return;
        }
        i += step;
    }
}

// Clamps the target into the list, so with 5 items a target of 7 becomes 4. Select runs only on a
// change, so pressing at either end sends no notification, and an empty list ignores the key.
void ListStep(Dialog* d, Control* f, int target)
{
    int count = static_cast<int>(f->items.size());
    if (count == 0) return;
    target = std::max(0, std::min(target, count - 1));
    if (target != f->cursel) Select(d, f, target);
}

}  // namespace

namespace dialogs_detail {

// A key press as the dialog manager handles it. Returns false for keys it leaves alone.
bool KeyDown(Dialog* d, int vk, bool shift)
{
    // An ended dialog takes no keys and reports every key as left alone.
    if (d->ended) return false;
    Control* f = Focused(d);
    // Marked before the switch, so even keys the manager leaves alone redraw the dialog at the
    // next frame.
    d->dirty = true;
    const bool edit = f && f->kind == DialogControlKind::Edit;
    switch (vk) {
    case VK_TAB: MoveFocus(d, shift ? -1 : 1); return true;
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT: {
        int step = (vk == VK_UP || vk == VK_LEFT) ? -1 : 1;
        // In an edit, only Left and Right move the caret; Up and Down still move the focus. When
        // all the text is selected, the first press collapses the selection to the start or the
        // end instead of moving one step.
        if (edit && (vk == VK_LEFT || vk == VK_RIGHT)) {
            if (f->allSelected) {
                f->allSelected = false;
                f->caret = step < 0 ? 0 : f->text.size();
            } else if (step < 0 && f->caret > 0) {
                --f->caret;
            } else if (step > 0 && f->caret < f->text.size()) {
                ++f->caret;
            }
        } else if (f && IsList(f)) {
            // A list with no selection (-1) goes to row 0 rather than stepping from -1.
            ListStep(d, f, f->cursel < 0 ? 0 : f->cursel + step);
        } else if (f && f->kind == DialogControlKind::RadioButton) {
            RadioStep(d, f, step);
        } else {
            MoveFocus(d, step);
        }
        return true;
    }
    case VK_HOME:
    case VK_END:
        if (edit) {
            f->allSelected = false;
            f->caret = vk == VK_HOME ? 0 : f->text.size();
        } else if (f && IsList(f)) {
            // End on an empty list gives -1, which ListStep ignores because the count is 0.
            ListStep(d, f, vk == VK_HOME ? 0 : static_cast<int>(f->items.size()) - 1);
        }
        return true;
    case VK_PRIOR:
    case VK_NEXT:
        if (f && IsList(f)) {
            // A page is one row less than is visible, and at least 1: with 8 rows visible, PageUp
            // from row 10 goes to row 3.
            int page = std::max(1, VisibleRows(f) - 1);
            ListStep(d, f, (f->cursel < 0 ? 0 : f->cursel) + (vk == VK_PRIOR ? -page : page));
        }
        return true;
    case VK_DELETE:
        if (edit) EditErase(d, f, EraseSide::AfterCaret);
        return true;
    case VK_SPACE:
        if (f && IsButton(f))
            Click(d, f);
        else if (f && f->kind == DialogControlKind::ComboBox)
            f->dropped = !f->dropped;
        return true;
    case VK_RETURN:
        // Enter first closes an open drop-down, then clicks a focused push button, then the
        // default button, and only then sends IDOK.
        if (f && f->dropped) {
            f->dropped = false;
        } else if (f && (f->kind == DialogControlKind::Button || f->kind == DialogControlKind::DefButton)) {
            Click(d, f);
        } else if (Control* def = DefaultButton(d)) {
            Click(d, def);
        } else {
            SendCommand(d, IDOK);
        }
        return true;
    case VK_ESCAPE:
        if (f && f->dropped)
            f->dropped = false;
        else
            SendCommand(d, IDCANCEL);
        return true;
    default: return false;
    }
}

}  // namespace dialogs_detail

namespace {

// The letter after '&' in a control's text, lower case (0 when none).
char Mnemonic(const std::string& text)
{
    // The loop stops one byte short, so a trailing '&' names no letter, and "&&" is a literal
    // ampersand that is skipped: "Save && &Quit" gives 'q'.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

}  // namespace

namespace dialogs_detail {

bool MnemonicKey(Dialog* d, char letter)
{
    // Lowered because Mnemonic returns lower case.
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    for (size_t i = 0; i < d->controls.size(); ++i) {
        Control* c = d->controls[i].get();
        // Only visible controls count, and the first match in control order takes the key.
        if (!c->visible || Mnemonic(c->text) != letter) continue;
        // Labels are checked before enabled, so a disabled label still passes the focus on. The
        // key is consumed even when nothing after the label can take the focus.
        if (c->kind == DialogControlKind::Static || c->kind == DialogControlKind::GroupBox) {
            // A label hands the focus to the control after it.
            for (size_t k = i + 1; k < d->controls.size(); ++k)
                if (Focusable(d->controls[k].get())) {
                    SetFocusTo(d, d->controls[k].get(), true);
                    return true;
                }
            return true;
        }
        // A disabled control lets a later control with the same letter have the key.
        if (!c->enabled) continue;
        if (IsButton(c))
            Click(d, c);
        else
            SetFocusTo(d, c, true);
        return true;
    }
    return false;
}

void CharTyped(Dialog* d, unsigned ch)
{
    Control* f = Focused(d);
    if (f && f->kind == DialogControlKind::Edit) {
        // Backspace (8) erases before the caret. Other bytes from 0x20 to 0xFF except DEL are
        // typed, anything else is dropped, and an edit never passes a letter on as a mnemonic.
        if (ch == 8)
            EditErase(d, f, EraseSide::BeforeCaret);
        else if (ch >= 0x20 && ch != 0x7F && ch <= 0xFF)
            TypeInto(d, f, std::string(1, static_cast<char>(ch)));
        return;
    }
    // Where no edit takes the letter, it is a mnemonic.
    if (ch > 0x20 && ch < 0x7F && std::isalnum(static_cast<int>(ch))) MnemonicKey(d, static_cast<char>(ch));
}

// --- Mouse ------------------------------------------------------------------------------------
bool Inside(const Control* c, int x, int y, int height)
{
    // The right and bottom edges are exclusive. Height is passed on its own so that a combo box is
    // hit only on its closed field.
    return x >= c->x && x < c->x + c->w && y >= c->y && y < c->y + height;
}

// Clamps top to 0 through items minus visible rows: with 20 items and 8 rows, top stays within
// 0..12, and with fewer items than rows it stays at 0.
void ScrollList(Dialog* d, Control* c, int amount)
{
    int rows = VisibleRows(c);
    c->top = std::max(0, std::min(c->top + amount, std::max(0, static_cast<int>(c->items.size()) - rows)));
    d->dirty = true;
}

void MouseDown(Dialog* d, int x, int y)
{
    d->dirty = true;
    d->pressed = nullptr;
    // An open drop-down takes the whole click: the click closes it, selects only when it lands on
    // the list rows, and goes no further even outside the list.
    for (auto& cp : d->controls) {
        Control* c = cp.get();
        if (!c->dropped) continue;
        int ly = c->y + ComboBoxHeight() + 1;
        int rows = VisibleRows(c);
        c->dropped = false;
        if (x >= c->x && x < c->x + c->w && y >= ly && y < ly + rows * ListRowHeight()) {
            // With top 3, a row height of 12 and a click 25 pixels down the list, the index is 3 +
            // 2 = 5.
            int index = c->top + (y - ly) / ListRowHeight();
            if (index != c->cursel) Select(d, c, index);
        }
        return;
    }
    // Searched from the end of the control order, so where controls overlap the later one gets the
    // click.
    for (auto it = d->controls.rbegin(); it != d->controls.rend(); ++it) {
        Control* c = it->get();
        if (!Focusable(c)) continue;
        int height = c->kind == DialogControlKind::ComboBox ? ComboBoxHeight() : c->h;
        if (!Inside(c, x, y, height)) continue;
        SetFocusTo(d, c);
        // A button is only held here; MouseUp clicks it if the release is still inside.
        if (IsButton(c)) {
            d->pressed = c;
            c->held = true;
        } else if (c->kind == DialogControlKind::ComboBox) {
            c->dropped = !c->items.empty();
            KeepVisible(c);
        } else if (c->kind == DialogControlKind::ListBox) {
            // The scroll bar is the rightmost ScrollBarWidth pixels inside the 2-pixel border. Its
            // arrows step one row, and the track pages by a full view toward the click.
            if (ListHasScrollBar(c) && x >= c->x + c->w - 2 - ScrollBarWidth) {
                int inner = c->h - 4;
                int ry = y - c->y - 2;
                int rows = VisibleRows(c);
                if (ry < ScrollBarWidth)
                    ScrollList(d, c, -1);
                else if (ry >= inner - ScrollBarWidth)
                    ScrollList(d, c, 1);
                else {
                    int count = static_cast<int>(c->items.size());
                    int track = inner - 2 * ScrollBarWidth;
                    // With a track of 60, 5 rows and 20 items, the thumb is max(8, 15) = 15 and,
                    // at top 6, sits at 45 * 6 / 15 = 18; a track click above 18 pages up,
                    // otherwise down.
                    int thumb = std::max(8, track * rows / count);
                    int pos = (track - thumb) * c->top / std::max(1, count - rows);
                    ScrollList(d, c, ry - ScrollBarWidth < pos ? -rows : rows);
                }
                return;
            }
            int index = c->top + (y - c->y - 2) / ListRowHeight();
            // A click below the last item changes only the focus.
            if (index < 0 || index >= static_cast<int>(c->items.size())) return;
            DWORD now = GetMessageTime();
            // The unsigned DWORD subtraction still gives the elapsed time if the message clock has
            // wrapped.
            bool twice =
                d->lastClickId == c->id && d->lastClickIndex == index && now - d->lastClickTime <= GetDoubleClickTime();
            if (index != c->cursel) Select(d, c, index);
            if (twice) {
                // Cleared so that a third click starts a new pair instead of making a second
                // double-click.
                d->lastClickId = 0;
                d->lastClickIndex = -1;
                Notify(d, c, LBN_DBLCLK);
            } else {
                d->lastClickId = c->id;
                d->lastClickIndex = index;
                d->lastClickTime = now;
            }
        } else if (c->kind == DialogControlKind::Edit) {
            c->allSelected = false;
            // The 4 subtracted from x is the edit's text inset; the caret goes to the nearest
            // character boundary.
            c->caret = dialog_text::CharacterAt(c->text, x - c->x - 4);
        }
        return;
    }
}

void MouseMove(Dialog* d, int x, int y)
{
    // The held state follows the pointer, so a button dragged off shows raised and shows pressed
    // again when the pointer comes back. It redraws only when the state changes.
    if (Control* c = d->pressed) {
        bool in = Inside(c, x, y, c->h);
        if (in != c->held) {
            c->held = in;
            d->dirty = true;
        }
    }
}

// Pressed is cleared before Click, and a release outside the button clicks nothing.
void MouseUp(Dialog* d, int x, int y)
{
    Control* c = d->pressed;
    d->pressed = nullptr;
    if (!c) return;
    c->held = false;
    d->dirty = true;
    if (Inside(c, x, y, c->h)) Click(d, c);
}

}  // namespace dialogs_detail
