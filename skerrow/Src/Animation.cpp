/*
 * Loads a text resource of named frame rectangles and animation scripts, then plays one script a
 * tick at a time. Load empties the set, then Parse reads the *ALL_FRAMES block before any
 * *ANIMATION block, because FRAME commands name their frames and FindFrameByName can only find
 * frames that have already been read. Each AnimationScript keeps its own cursor, pause counter,
 * frame and offsets. SetAnimation (or Animate by name) picks a script, steps it once and copies
 * the rectangle of its frame into currentRect_, which GetFrameRect hands out.
 */
#include "skerrow/Src/Animation.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "skerrow/Src/ResourceLocator.h"

// The command array has a fixed size of kMaxCommands and starts value-initialised; the script owns
// it and frees it in the destructor.
AnimationScript::AnimationScript() : commands(new AnimationCommand[kMaxCommands]()) {}

AnimationScript::~AnimationScript() { delete[] commands; }

void AnimationScript::AddCommand(const AnimationCommand& command)
{
    // Commands beyond kMaxCommands are dropped silently.
    if (commandCount >= kMaxCommands) return;
    commands[commandCount++] = command;
    // Any added command sends playback back to the first command.
    position = 0;
}

void AnimationScript::Step(int restart)
{
    if (restart) {
        position = 0;
        pauseCounter = 0;
    }
    // Offset commands run on in the same tick; a bounded loop instead of recursion, since a
    // script of nothing but offsets has at most kMaxCommands of them.
    for (;;) {
        // Running off the end sets finished and leaves frame untouched. Position stays past the
        // end, so every later Step also reports finished until a restart.
        if (position < 0 || position >= commandCount) {
            finished = 1;
            return;
        }
        finished = 0;
        const AnimationCommand& c = commands[position];
        switch (c.type) {
        case ANIM_FRAME:
            frame = c.value;
            ++position;
            return;
        case ANIM_PAUSE:
            // Trace for PAUSE 3: Step 1 loads the counter with 3, then Steps 2, 3 and 4 count it
            // down through 2, 1 and 0, and Step 4 also advances. The next command therefore runs
            // on Step 5.
            if (pauseCounter == 0) {
                pauseCounter = c.value;
            } else {
                int was = pauseCounter--;
                if (was == 1) ++position;
            }
            return;
        // LOOP spends its own tick, so the first command runs on the next Step. A script that ends
        // in LOOP never sets finished.
        case ANIM_LOOP: position = 0; return;
        // Offsets cost no tick: a following FRAME command takes effect in the same Step.
        case ANIM_OFFSET_X:
            offsetX = c.value;
            ++position;
            continue;
        case ANIM_OFFSET_Y:
            offsetY = c.value;
            ++position;
            continue;
        default: ++position; return;
        }
    }
}

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct Keyword {
    std::string word;
    size_t after;  // index just past the word
};

// The next '*word' at or after pos; false at the end of the text.
bool NextKeyword(const char* text, size_t length, size_t& pos, Keyword& out)
{
    // A keyword is a '*' followed directly by letters, digits or '_'. pos ends just past the word,
    // so repeated calls walk the text in order, and length can be a block's end.
    while (pos < length) {
        if (text[pos] == '*' && pos + 1 < length && IsWordChar(text[pos + 1])) {
            size_t end = pos + 1;
            while (end < length && IsWordChar(text[end])) ++end;
            out.word.assign(text + pos + 1, end - pos - 1);
            out.after = end;
            pos = end;
            return true;
        }
        ++pos;
    }
    return false;
}

// The block after pos: [open + 1, close); an unclosed block runs to the end.
bool FindBlock(const char* text, size_t length, size_t pos, size_t& begin, size_t& end)
{
    // Takes the first '{' anywhere after pos and tracks nesting, so inner braces do not close the
    // block early.
    const char* open = static_cast<const char*>(std::memchr(text + pos, '{', length - pos));
    if (!open) return false;
    begin = static_cast<size_t>(open - text) + 1;
    int depth = 1;
    size_t i = begin;
    for (; i < length; ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) break;
    }
    end = i;
    return true;
}

// Splits the rest of the line at commas, spaces and tabs and drops empty items. For example, "
// idle, 0,,4" gives {"idle","0","4"}.
std::vector<std::string> LineItems(const char* text, size_t length, size_t pos)
{
    std::vector<std::string> items;
    std::string item;
    for (; pos < length && text[pos] != '\n' && text[pos] != '\r'; ++pos) {
        char c = text[pos];
        if (c == ',' || c == ' ' || c == '\t') {
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty()) items.push_back(item);
    return items;
}

bool IsNumber(const std::string& s)
{
    // Only the first character is checked, so "-" and "3ab" also count as numbers; ToInt then
    // yields 0 and 3.
    return !s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-');
}
int ToInt(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); }
// A missing item reads as 0.
int ItemInt(const std::vector<std::string>& items, size_t i) { return i < items.size() ? ToInt(items[i]) : 0; }

void CopyName(char (&out)[32], const std::string& s)
{
    // A name longer than 31 characters is cut short, and the result is always terminated.
    std::strncpy(out, s.c_str(), sizeof out - 1);
    out[sizeof out - 1] = 0;
}

}  // namespace

void AnimationSet::Free()
{
    // The scripts_ slots are not cleared, but scriptCount_ is reset to 0, so no slot past the
    // count is read.
    delete[] frames_;
    frames_ = nullptr;
    frameCount_ = 0;
    for (int i = 0; i < scriptCount_; ++i) delete scripts_[i];
    scriptCount_ = 0;
    current_ = nullptr;
    currentIndex_ = -1;
    currentFrame_ = -1;
    currentRect_ = {0, 0, 0, 0};
    loaded_ = 0;
}

int AnimationSet::Load(const char* path)
{
    Free();
    char* text = LoadResourceFile(path, 1);
    // Free has already run, so a failed load leaves an empty, unloaded set.
    if (!text) return 0;
    // Only the base name is kept; a long path is cut rather than overrunning the field.
    if (path) {
        std::strncpy(fileName_, path, sizeof fileName_ - 1);
        fileName_[sizeof fileName_ - 1] = 0;
    }
    // Parse runs before the buffer is freed because it reads the text in place; names are copied
    // out.
    Parse(text);
    FreeResourceBuffer(text);
    loaded_ = 1;
    return 1;
}

int AnimationSet::FindFrameByName(const char* name) const
{
    for (int i = 0; i < frameCount_; ++i)
        if (::strcasecmp(frames_[i].name, name) == 0) return i;
    return -1;
}

void AnimationSet::Parse(const char* text)
{
    if (!text) return;
    const size_t length = std::strlen(text);
    // The frame table is allocated once at kMaxFrames entries and reused by later loads.
    if (!frames_) frames_ = new FrameRect[kMaxFrames]();
    Keyword kw;
    size_t pos = 0;
    while (NextKeyword(text, length, pos, kw)) {
        // Only the first ALL_FRAMES block is read; the break after it ends the search.
        if (::strcasecmp(kw.word.c_str(), "ALL_FRAMES") != 0) continue;
        size_t begin, end;
        if (!FindBlock(text, length, kw.after, begin, end)) break;
        size_t p = begin;
        while (NextKeyword(text, end, p, kw)) {
            if (frameCount_ >= kMaxFrames) break;
            // The keyword word itself is ignored; the items after it are name, x, y, width and
            // height. For example, "*F idle 10 20 16 8" gives idle = {10, 20, 26, 28}.
            std::vector<std::string> items = LineItems(text, end, kw.after);
            FrameRect& f = frames_[frameCount_++];
            CopyName(f.name, items.empty() ? std::string() : items[0]);
            int x = ItemInt(items, 1), y = ItemInt(items, 2);
            f.left = x;
            f.top = y;
            f.right = x + ItemInt(items, 3);
            f.bottom = y + ItemInt(items, 4);
        }
        break;
    }
    // This second pass over the whole text runs after the frames exist, so frame names can be
    // resolved.
    pos = 0;
    while (NextKeyword(text, length, pos, kw)) {
        if (::strcasecmp(kw.word.c_str(), "ANIMATION") != 0) continue;
        std::vector<std::string> head = LineItems(text, length, kw.after);
        size_t begin, end;
        if (!FindBlock(text, length, kw.after, begin, end)) break;
        // Jumping past the block keeps its inner keywords from being taken for another ANIMATION.
        // Once kMaxScripts is reached, blocks are still skipped but not stored.
        pos = end;
        if (scriptCount_ >= kMaxScripts) continue;
        AnimationScript* script = new AnimationScript;
        CopyName(script->name, head.empty() ? std::string() : head[0]);
        size_t p = begin;
        Keyword cmd;
        while (NextKeyword(text, end, p, cmd)) {
            std::vector<std::string> items = LineItems(text, end, cmd.after);
            if (::strcasecmp(cmd.word.c_str(), "FRAME") == 0) {
                size_t i = 0;
                int ox = 0, oy = 0;
                // The line has optional x and y offsets, then any extra numbers (ignored), a frame
                // name and an optional pause. For example, "*FRAME 2 -1 walk 5" adds OFFSET_X 2,
                // OFFSET_Y -1, FRAME walk, PAUSE 5. The offsets are always added, so a FRAME line
                // without numbers resets them to 0.
                if (i < items.size() && IsNumber(items[i])) ox = ToInt(items[i++]);
                if (i < items.size() && IsNumber(items[i])) oy = ToInt(items[i++]);
                while (i < items.size() && IsNumber(items[i])) ++i;
                script->AddCommand({ANIM_OFFSET_X, ox});
                script->AddCommand({ANIM_OFFSET_Y, oy});
                if (i < items.size()) {
                    int frame = FindFrameByName(items[i].c_str());
                    // With an unknown frame name, the offsets are still added, but the frame and
                    // the pause are skipped.
                    if (frame >= 0) {
                        script->AddCommand({ANIM_FRAME, frame});
                        if (i + 1 < items.size()) script->AddCommand({ANIM_PAUSE, ToInt(items[i + 1])});
                    }
                }
            } else if (::strcasecmp(cmd.word.c_str(), "PAUSE") == 0) {
                if (!items.empty()) script->AddCommand({ANIM_PAUSE, ToInt(items[0])});
            } else if (::strcasecmp(cmd.word.c_str(), "LOOP") == 0) {
                script->AddCommand({ANIM_LOOP, 0});
            }
        }
        script->position = 0;
        scripts_[scriptCount_++] = script;
    }
}

int AnimationSet::FindAnimation(const char* name) const
{
    // A null name keeps the current index, so Animate(nullptr, 0) simply steps the current script
    // again.
    if (!name) return currentIndex_;
    for (int i = 0; i < scriptCount_; ++i)
        if (::strcasecmp(scripts_[i]->name, name) == 0) return i;
    return -1;
}

int AnimationSet::Animate(const char* name, int restart) { return SetAnimation(FindAnimation(name), restart); }

int AnimationSet::SetAnimation(int index, int restart)
{
    if (index < 0 || index >= scriptCount_) {
        // An unknown animation leaves nothing current: nothing is drawn and the offsets read 0.
        current_ = nullptr;
        currentIndex_ = -1;
        return 0;
    }
    AnimationScript* script = scripts_[index];
    // Choosing a different script restarts it. Choosing the same one just advances it, which is
    // how calling once per tick plays it.
    bool restartIt = restart || script != current_;
    current_ = script;
    currentIndex_ = index;
    script->Step(restartIt ? 1 : 0);
    // A frame index outside the table leaves currentFrame_ and currentRect_ at their last values;
    // an index that is out of range above does the same.
    if (script->frame >= 0 && script->frame < frameCount_) {
        currentFrame_ = script->frame;
        const FrameRect& f = frames_[currentFrame_];
        currentRect_ = {f.left, f.top, f.right, f.bottom};
    }
    return 1;
}

void AnimationSet::GetFrameRect(RECT* out) const
{
    if (out) *out = currentRect_;
}
