/*
 * Runs the shop between levels. Item data comes from Items.txt into g_shopItems, and 21 shelf
 * places map to item ids: place 0 holds the credit and places 1..20 hold ids 3..22. A credit is
 * bought with score points, everything else with credits, and inventory items sell back for 80% of
 * their price. OnDisplay reloads the items, InitSurfaces prints names and prices onto the
 * background once, and Process runs every frame to handle the buttons, shelf and inventory clicks,
 * then draw the info panel and the HUD. selectedItem and selectedSlot exclude each other: choosing
 * one sets the other to -1.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "skerrow/Src/Graphics/Graphics.h"
#include "skerrow/Src/IniFile.h"
#include "skerrow/Src/Input.h"
#include "skerrow/Src/Log.h"
#include "skerrow/Src/game/GameScreen.h"
#include "skerrow/Src/game/Gameplay.h"
#include "skerrow/Src/game/Resources.h"
#include "skerrow/Src/game/ScreenCommon.h"
#include "skerrow/Src/game/Screens.h"

ShopScreen g_shopScreen;
ShopItem g_shopItems[ITEM_COUNT];

namespace {
// Where the HUD draws inventory slot i: the shop shows the row where the player knows it.
int SlotX(int i) { return 197 + 42 * i; }
// Vertical centre of the HUD inventory row; with SlotX, slot 0 sits at x 197 and each further slot
// is 42 pixels to the right.
const int kSlotY = 447;

// Seven places per row, 85 pixels apart, with rows 60 pixels apart; place 8 gives x 125, y 140.
void ShelfPosition(int place, int* x, int* y)
{
    *x = (place % 7) * 85 + 40;
    *y = (place / 7) * 60 + 80;
}

// Reads a comma-separated list of level numbers, and every listed level must be completed. "2,5"
// needs levels 2 and 5. Numbers outside 1..kLevelCount are ignored, including the 0 that strtol
// returns for non-numeric text, and an empty list passes.
bool RequirementsMet(const char* requiresText)
{
    for (const char* p = requiresText; *p;) {
        const long b = std::strtol(p, nullptr, 10);
        if (b >= 1 && b <= kLevelCount && !g_game.levels[b - 1].completed) return false;
        const char* comma = std::strchr(p, ',');
        if (!comma) break;
        p = comma + 1;
    }
    return true;
}
}  // namespace

// Inverse of ShelfItem; ids outside the shelf give -1.
int ShelfPlace(int item)
{
    if (item == ITEM_CREDIT1) return 0;
    if (item >= ITEM_BALL && item < ITEM_COUNT) return item - 2;
    return -1;
}

int ShelfItem(int place)
{
    if (place == 0) return ITEM_CREDIT1;
    if (place >= 1 && place <= 20) return place + 2;
    return -1;
}

int LoadShopItems()
{
    IniFile ini;
    const int found = ini.Open("Items.txt", 1);
    // Id 0 is skipped, and an id whose file or section is missing keeps whatever values it already
    // held, which OnDisplay has zeroed.
    for (int id = 1; id < ITEM_COUNT; ++id) {
        ShopItem& item = g_shopItems[id];
        if (!found || !ini.HasSection(g_itemNames[id])) continue;
        const char* section = g_itemNames[id];
        item.id = static_cast<int16_t>(id);
        // Both values are clamped to the int16 range before narrowing.
        item.activeTime = static_cast<int16_t>(std::clamp(ini.GetInt(section, "Active time", 1000), 0, 32767));
        // A negative price would pay the player for buying.
        item.price = static_cast<int16_t>(std::clamp(ini.GetInt(section, "Price", 10), 0, 32767));
        // Integer arithmetic truncates: a price of 15 sells for 12, and a price of 1 sells for 0.
        item.sellPrice = static_cast<int16_t>(item.price * 8 / 10);
        ini.GetString(section, "Name", "", item.name, sizeof item.name);
        ini.GetString(section, "Description", "", item.description, sizeof item.description);
        char requiresText[64];
        ini.GetString(section, "Requires", "", requiresText, sizeof requiresText);
        item.available = RequirementsMet(requiresText) ? 1 : 0;
        // Hands the active time to gameplay so that the effect lasts as long as the shop shows.
        SetItemActiveTime(id, item.activeTime);
    }
    return found ? 1 : 0;
}

int CanBuy(int item)
{
    // Id 0 and out-of-range ids are never buyable.
    if (item <= 0 || item >= ITEM_COUNT) return 0;
    const int price = g_shopItems[item].price;
    // Score points buy only the credit; credits buy everything else. Nothing is sold that the
    // campaign has no room for: the price would be paid for nothing.
    if (item == ITEM_CREDIT1) return g_game.score >= price && g_game.money < kMaxMoney ? 1 : 0;
    // A ball becomes an extra life, so it is refused once lives are at the maximum.
    if (item == ITEM_BALL && g_game.lives >= kMaxLives) return 0;
    return g_game.money >= price ? 1 : 0;
}

int BuyItem(int item)
{
    if (!CanBuy(item)) return 0;
    const int price = g_shopItems[item].price;
    // A ball adds a life and costs credits.
    if (item == ITEM_BALL) {
        ++g_game.lives;
        g_game.money -= price;
        return 1;
    }
    // A credit adds one unit of money and costs score.
    if (item == ITEM_CREDIT1) {
        ++g_game.money;
        g_game.score -= price;
        return 1;
    }
    // Money is taken only if the item found room in the inventory.
    if (!AddToInventory(item)) return 0;
    g_game.money -= price;
    return 1;
}

int SellInventorySlot(int slot)
{
    if (slot < 0 || slot >= kInventorySlots) return 0;
    InventorySlot& s = g_game.inventory[slot];
    // Empty or invalid slots have nothing to sell.
    if (s.id <= 0 || s.id >= ITEM_COUNT || s.count <= 0) return 0;
    // Selling only sells: the item's effect belongs to a level in play, and there is none here.
    PlayGameSound(SND_ACTIVATE, 50);
    // One unit is sold per call, and the slot is reset once its count reaches 0.
    --s.count;
    AddMoney(g_shopItems[s.id].sellPrice);
    if (s.count <= 0) s = InventorySlot{};
    return 1;
}

void ShopScreen::OnDisplay(Screen*, int32_t argument)
{
    // An argument of 1 marks the visit after a won level, which changes the HUD call in Process.
    afterWin = argument == 1 ? 1 : 0;
    // Clearing first leaves items without a section at zero price, empty name and unavailable.
    std::memset(g_shopItems, 0, sizeof g_shopItems);
    LoadShopItems();
    for (InventorySlot& s : g_game.inventory)
        if (s.count <= 0) s = InventorySlot{};
    selectedItem = selectedSlot = -1;
    hoveredItem = -1;
}

void ShopScreen::InitSurfaces()
{
    // Marks every item available before drawing, whatever LoadShopItems decided.
    for (ShopItem& item : g_shopItems) item.available = 1;
    LogMessage("Call ShopScreen::InitSurfaces()\n");
    ReleaseSurfaces();
    // Without the background nothing else is loaded, and the buttons keep their previous state.
    if (!LoadPicture("Nodes\\Node.tga", &background_)) return;
    LPDIRECTDRAWSURFACE7 panel = nullptr, shelves = nullptr;
    if (LoadPicture("panel.tga", &panel)) {
        SetColorKey(panel, MakePixelColor(255, 0, 255));
        // The panel is copied once into the background at y 400, with magenta transparent; the
        // shelves follow at y 20, keyed on g_colors[9].
        background_->BltFast(0, 400, panel, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
        ReleasePicture(&panel);
    }
    if (LoadPicture("shelves.tga", &shelves)) {
        SetColorKey(shelves, g_colors[9]);
        background_->BltFast(0, 20, shelves, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
        ReleasePicture(&shelves);
    }
    uint16_t* pixels = nullptr;
    int pitch = 0;
    if (g_sprites && SmallFont().IsLoaded() && LockSurface(background_, &pixels, &pitch)) {
        TrueTypeFont& font = SmallFont();
        font.SetTarget(pixels, pitch * 2);
        font.SetClip(0, 0, 640, 480);
        font.SetBlendMode(2, 0);
        // Names and prices are printed into the background surface itself, so Process only blits
        // it.
        for (int place = 0; place < 21; ++place) {
            const ShopItem& item = g_shopItems[ShelfItem(place)];
            int x, y;
            ShelfPosition(place, &x, &y);
            font.SetSize(11);
            // Text is centred on x + 25, the middle of the 50-pixel shelf cell.
            font.Print(x + 25 - font.TextWidth8(item.name) / 2, y + 5, PackPixelRgb(0xF0FFF0), item.name);
            char price[64];
            // The credit's price is in score points ("sp") and every other price is in credits
            // ("cr").
            std::snprintf(price, sizeof price, "<0xffffff>%d <0x00ffff>%s", item.price,
                          ShelfItem(place) == ITEM_CREDIT1 ? "sp" : "cr");
            font.SetSize(9);
            font.Print(x + 25 - font.TextWidth8(price) / 2, y + 47, 0xFFFF, price);
        }
        font.SetTarget(nullptr, 0);
        UnlockSurface(background_);
    }
    LogMessage("Return ShopScreen::InitSurfaces()\n");
    sheet_.LoadWithFrames("ShopButtons.tga", "ShopButtons.frm");
    static const char* const frames[3] = {"buy_rel", "sell_rel", "back_rel"};
    for (int i = 0; i < 3; ++i) {
        // Button ids 1..3 are the values Process compares against g_clickedButtonId for buy, sell
        // and back.
        buttons_[i].SetFromFrame(sheet_, frames[i], i + 1);
        // Moved down 20 pixels to match the shelves and frames drawn at y 20.
        buttons_[i].y = static_cast<int16_t>(buttons_[i].y + 20);
    }
}

void ShopScreen::ReleaseSurfaces()
{
    ReleasePicture(&background_);
    sheet_.Destroy();
}

void ShopScreen::DrawInfoPanel(int item, int slot)
{
    if (!g_sprites || item <= 0 || item >= ITEM_COUNT) return;
    const ShopItem& info = g_shopItems[item];
    TrueTypeFont& font = SmallFont();
    PrintRight(font, 14, 150, 280, 0xFFFF, g_strings.Get("Descript"));
    // Reveals one description character every three frames since typingStart, capped at 255.
    const int shown = std::clamp((frameCounter - typingStart) / 3, 0, 255);
    // A blank after the label, as the price and sell lines have after theirs.
    char description[260];
    // The %.*s precision limits the copy to the characters revealed so far.
    std::snprintf(description, sizeof description, " %.*s", shown, info.description);
    PrintText(font, 14, 150, 280, g_colors[10], description);
    const uint16_t pulse = (frameCounter & 8) ? g_colors[2] : g_colors[11];
    char line[160];
    // An inventory selection shows the sell price; otherwise the credit is priced against score
    // and other items against money, and a pulsing warning replaces the price when the player
    // cannot pay.
    if (slot >= 0) {
        std::snprintf(line, sizeof line, "%s <0xffffff>%d credits ", g_strings.Get("SellPrice"), info.sellPrice);
        PrintText(font, 14, 150 - TextWidth(font, 14, g_strings.Get("SellPrice")), 295, g_colors[8], line);
    } else if (item == ITEM_CREDIT1) {
        if (g_game.score < info.price) {
            PrintText(font, 14, 80, 295, pulse, g_strings.Get("Donthave1"));
        } else {
            FormatNumberInto(g_strings.Get("Exchange"), info.price, line, sizeof line);
            PrintText(font, 14, 80, 295, g_colors[8], line);
        }
    } else if (g_game.money < info.price) {
        PrintText(font, 14, 80, 295, pulse, g_strings.Get("Donthave2"));
    } else {
        std::snprintf(line, sizeof line, "%s <0xffffff>%d ", g_strings.Get("BuyPrice"), info.price);
        PrintText(font, 14, 150 - TextWidth(font, 14, g_strings.Get("BuyPrice")), 295, g_colors[8], line);
    }
    // The credit and the ball on the shelf have no active time to show.
    if (slot < 0 && (item == ITEM_CREDIT1 || item == ITEM_BALL)) return;
    PrintRight(font, 14, 150, 310, 0xFFFF, g_strings.Get("ActiveTime"));
    // One bar per 500 ticks: 1500 gives 3 bars at x 155, 165 and 175. Times under 500, and exactly
    // 10000, print the Instant text instead.
    const int bars = info.activeTime / 500;
    if (bars == 0 || info.activeTime == 10000) {
        char instant[80];
        std::snprintf(instant, sizeof instant, "  %s", g_strings.Get("Instant"));
        PrintText(font, 14, 150, 310, 0xFFFF, instant);
    } else {
        // At most 40 bars; each step raises red by 20 and lowers green by 20.
        for (int b = 0; b < std::min(bars, 40); ++b)
            FillScreenRect(155 + 10 * b, 303, 9, 5,
                           MakePixelColor(std::min(255, 100 + 20 * b), std::max(0, 255 - 20 * b), 0));
    }
}

int32_t ShopScreen::Process()
{
    MoveCursor();
    // Without sprites only the cursor moves and the screen stays.
    if (!g_sprites) return 1;
    GameSprites& g = *g_sprites;
    if (WasKeyPressed(DIK_ESCAPE)) {
        ReturnToPreviousScreen(0);
        return 0;
    }
    for (InventorySlot& s : g_game.inventory)
        if (s.count <= 0) s = InventorySlot{};
    // Buy is enabled only for a shelf selection the player can pay for now, and Sell only for an
    // inventory selection.
    buttons_[0].SetEnabled(selectedItem > 0 && CanBuy(selectedItem));
    buttons_[1].SetEnabled(selectedSlot >= 0);
    DrawPicture(background_, 0, 0);
    // The mouse code is popped once and passed to each button by pointer before the shelves and
    // slots test it.
    int32_t code = PopMouseCode();
    g_clickedButtonId = 0;
    static const char* const pushed[3] = {"buy_push", "sell_push", "back_push"};
    static const char* const released[3] = {"buy_rel", "sell_rel", "back_rel"};
    for (int i = 0; i < 3; ++i) {
        buttons_[i].HandleInput(&code);
        // The background carries no buttons: the released look is drawn whenever not pressed.
        sheet_.DrawFrame(buttons_[i].IsActive() ? pushed[i] : released[i], 0, 20, ALIGN_LEFT | ALIGN_TOP);
    }
    // Clicks are read after all three buttons have handled input, and the id is cleared so it
    // cannot act twice.
    const int clicked = g_clickedButtonId;
    g_clickedButtonId = 0;
    if (clicked == 1) BuyItem(selectedItem);
    // The selection is dropped once the last unit of the slot has been sold.
    if (clicked == 2 && SellInventorySlot(selectedSlot) && g_game.inventory[selectedSlot].id == 0) selectedSlot = -1;
    if (clicked == 3) {
        ReturnToPreviousScreen(0);
        return 0;
    }
    // Hover is recomputed each frame, so it stays -1 while the cursor is off the shelves.
    hoveredItem = -1;
    for (int place = 0; place < 21; ++place) {
        const int item = ShelfItem(place);
        int x, y;
        ShelfPosition(place, &x, &y);
        // Each shelf cell is a 50 by 50 pixel box at its place position.
        if (g_cursorX >= x && g_cursorX < x + 50 && g_cursorY >= y && g_cursorY < y + 50) {
            hoveredItem = item;
            if (code == MOUSE_LEFT_DOWN) {
                PlayMenuSound();
                // The description restarts only when a different item is chosen.
                if (selectedItem != item) typingStart = frameCounter;
                selectedItem = item;
                selectedSlot = -1;
            } else if (code == MOUSE_LEFT_DOUBLE) {
                BuyItem(item);
            }
        }
        // The credit uses the first credit animation, and every other item uses the animation
        // indexed by its id.
        const int anim = item == ITEM_CREDIT1 ? -1 : item;
        AnimationSet& set = anim < 0 ? g.creditAnims[0] : g.itemAnims[anim];
        CSprite& sheet = anim < 0 ? g.credits[0] : g.items[anim];
        // Selected and hovered items spin, and the rest are stopped.
        set.Animate(item == selectedItem || item == hoveredItem ? "Rotation" : "Stop", 0);
        sheet.DrawAnimation(set, x + 25, y + 25, 0);
    }
    for (int i = 0; i < kInventorySlots; ++i) {
        const InventorySlot& s = g_game.inventory[i];
        // A slot's hit box reaches 21 pixels either side of SlotX and 27 pixels above and below
        // kSlotY.
        const bool inside = std::abs(g_cursorX - SlotX(i)) <= 21 && std::abs(g_cursorY - kSlotY) <= 27;
        if (!inside) continue;
        if (code == MOUSE_LEFT_DOWN && s.id > 0) {
            PlayMenuSound();
            selectedSlot = i;
            selectedItem = -1;
            typingStart = frameCounter;
        } else if (code == MOUSE_RIGHT_DOWN && selectedSlot >= 0 && selectedSlot != i) {
            std::swap(g_game.inventory[i], g_game.inventory[selectedSlot]);
            selectedSlot = i;
        }
    }
    // Holding the button starts the description over.
    if (g_input.leftHeld) typingStart = frameCounter;
    if (selectedItem > 0) {
        int x, y;
        // The selected item's name is printed again over its shelf place.
        ShelfPosition(ShelfPlace(selectedItem), &x, &y);
        PrintCentred(SmallFont(), 11, x + 25, y + 5, 0xFFFF, g_shopItems[selectedItem].name);
        DrawInfoPanel(selectedItem, -1);
    } else if (selectedSlot >= 0) {
        DrawInfoPanel(g_game.inventory[selectedSlot].id, selectedSlot);
    }
    // After a win the HUD gets 100, otherwise -1.
    DrawHudWith(afterWin ? 100 : -1);
    // Underlines the selected inventory slot.
    if (selectedSlot >= 0) FillScreenRect(SlotX(selectedSlot) - 18, kSlotY + 22, 36, 2, g_colors[8]);
    if (IsKeyHeld(DIK_TAB)) DrawFrameStats();
    DrawCursor();
    return 1;
}
