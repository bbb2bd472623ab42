/*
 * Exercises the emulated dialog layer by opening the dialog from TestTemplate with RecordingProc
 * as its procedure and checking what comes back. The fixture points the global g_rec at its
 * Recorder before each test, and RecordingProc writes every WM_COMMAND into it. Most tests install
 * a driver with DialogSetTestDriver; the driver pokes the open dialog through the DialogTest*
 * helpers or plain messages, and the test then checks the returned value and the recorded
 * commands. The later tests install no driver and instead push SDL events or call PostQuitMessage
 * from onInit, so the dialog's own event loop must answer them.
 */
#include "platform/dialogs/dialogs_testing.h"
#include "platform/tests/support/limited_child.h"
#include "platform/win32/platform_internal.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Ids shared by the template and RecordingProc; the tests use 999 as an id that no control in the
// template has.
constexpr int kLabel = 10, kCombo = 20, kList = 21, kCheck = 30, kRadioA = 31, kRadioB = 32, kRadioC = 33, kEdit = 40,
              kOther = 50;

// One WM_COMMAND as RecordingProc decoded it: control id from the low word, notification code from
// the high word, and the sender's handle from lParam.
struct Command {
    int id;
    int code;
    LPARAM lParam;
};

// State shared between a test and RecordingProc. onInit runs after the combo box has been filled,
// and onCommand runs after a command has been recorded but before OK or Cancel ends the dialog.
struct Recorder {
    std::vector<Command> commands;
    LPARAM initParam = 0;
    WPARAM initFocus = 0;
    std::function<void(HWND)> onInit;
    std::function<void(HWND, int id, int code)> onCommand;
};
// RecordingProc is a plain callback, so it reaches the running test's Recorder only through this
// pointer. The procedure dereferences it without a check, so it must be set before any dialog
// opens; SetUp does this.
Recorder* g_rec = nullptr;

INT_PTR CALLBACK RecordingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // lParam is the param given to DialogBoxIndirectParamA, so a test can check it arrived. The
    // combo box is filled with three entries and index 0 is selected, so every dialog starts with
    // "alpha" chosen.
    if (msg == WM_INITDIALOG) {
        g_rec->initParam = lParam;
        g_rec->initFocus = wParam;
        SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("alpha"));
        SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("beta"));
        SendDlgItemMessageA(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("gamma"));
        SendDlgItemMessageA(dialog, kCombo, CB_SETCURSEL, 0, 0);
        // Calling the hook last means it sees the filled combo box, and it may end the dialog
        // before any driver runs.
        if (g_rec->onInit) g_rec->onInit(dialog);
        return TRUE;
    }
    if (msg == WM_COMMAND) {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        // OK and Cancel are recorded too, before the dialog is ended, so tests can assert on them.
        g_rec->commands.push_back({id, code, lParam});
        if (g_rec->onCommand) g_rec->onCommand(dialog, id, code);
        // The result encodes the chosen entry as 100 plus the combo box's selection: 100 for
        // alpha, 102 for gamma. With no selection, CB_ERR (-1) would give 99.
        if (id == IDOK) EndDialog(dialog, 100 + (int)SendDlgItemMessageA(dialog, kCombo, CB_GETCURSEL, 0, 0));
        if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    // Returning FALSE leaves every other message to the dialog's default handling.
    return FALSE;
}

// Builds a 400 by 300 dialog with one control of each kind. The tests treat radio C and "Other",
// the two items ending in true, as disabled.
DialogTemplate TestTemplate()
{
    using K = DialogControlKind;
    DialogTemplate t{"Test", 400, 300, {}};
    t.Items = {
        {K::Static, kLabel, "&Pick:", 10, 10, 80, 24},
        {K::ComboBox, kCombo, "", 100, 10, 200, 24},
        {K::ListBox, kList, "", 100, 40, 200, 64},
        {K::CheckBox, kCheck, "&Check", 10, 110, 150, 22},
        {K::RadioButton, kRadioA, "A", 10, 140, 60, 22},
        {K::RadioButton, kRadioB, "B", 80, 140, 60, 22},
        {K::RadioButton, kRadioC, "C", 150, 140, 60, 22, true},
        {K::Edit, kEdit, "", 10, 170, 200, 24},
        {K::Button, kOther, "Other", 10, 250, 80, 30, true},
        {K::DefButton, IDOK, "OK", 200, 250, 80, 30},
        {K::Button, IDCANCEL, "Cancel", 300, 250, 80, 30},
    };
    return t;
}

// Each test gets a fresh Recorder and its own copy of the template, so a test may change either
// without affecting another.
class DialogTest : public ::testing::Test {
protected:
    Recorder rec;
    DialogTemplate tpl = TestTemplate();
    void SetUp() override { g_rec = &rec; }
    void TearDown() override
    {
        // The driver is cleared here so a later dialog cannot run a lambda that captured this
        // test's locals.
        DialogSetTestDriver(nullptr);
        g_rec = nullptr;
    }
    // The driver is installed before the modal call so it is in place while the dialog runs. The
    // param comes back as WM_INITDIALOG's lParam.
    INT_PTR Run(std::function<void(HWND)> driver, LPARAM param = 0)
    {
        DialogSetTestDriver(std::move(driver));
        return DialogBoxIndirectParamA(nullptr, &tpl, nullptr, RecordingProc, param);
    }
};

TEST_F(DialogTest, SelectionNotifiesTheProcedureAndOkEndsWithItsValue)
{
    HWND seen = nullptr;
    HWND comboHandle = nullptr;
    // Gamma (index 2) is selected. Index 3 lies past the three entries and id 999 names no
    // control, so both are refused. OK then ends the dialog with 100 + 2.
    INT_PTR result = Run(
        [&](HWND d) {
            seen = d;
            comboHandle = GetDlgItem(d, kCombo);
            EXPECT_EQ(GetDlgCtrlID(comboHandle), kCombo);
            EXPECT_TRUE(DialogTestSelect(d, kCombo, 2));
            EXPECT_FALSE(DialogTestSelect(d, kCombo, 3));
            EXPECT_FALSE(DialogTestSelect(d, 999, 0));
            EXPECT_TRUE(DialogTestClick(d, IDOK));
        },
        1234);
    EXPECT_EQ(result, 102);
    EXPECT_EQ(rec.initParam, 1234);
    // There are only two commands because the refused selections send no notification.
    ASSERT_EQ(rec.commands.size(), 2u);
    EXPECT_EQ(rec.commands[0].id, kCombo);
    EXPECT_EQ(rec.commands[0].code, CBN_SELCHANGE);
    EXPECT_EQ(rec.commands[0].lParam, reinterpret_cast<LPARAM>(comboHandle));
    EXPECT_EQ(rec.commands[1].id, IDOK);
    EXPECT_EQ(rec.commands[1].code, BN_CLICKED);
    // The dialog and its controls are gone once it has returned.
    EXPECT_EQ(GetDlgItem(seen, kCombo), nullptr);
    // Once the dialog has been destroyed, EndDialog on its handle fails.
    EXPECT_FALSE(EndDialog(seen, 1));
}

TEST_F(DialogTest, ListMessagesKeepEntriesDataAndSelectionConsistent)
{
    Run([&](HWND d) {
        // LB_ADDSTRING returns the index of the new entry: 0, then 1.
        EXPECT_EQ(SendDlgItemMessageA(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one")), 0);
        EXPECT_EQ(SendDlgItemMessageA(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two")), 1);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETCOUNT, 0, 0), 3);
        // Setting data returns 0. An entry never given data reads as 0, and index 3 (one past the
        // end) or -1 gives CB_ERR.
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_SETITEMDATA, 1, 77), 0);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETITEMDATA, 1, 0), 77);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETITEMDATA, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETITEMDATA, 3, 0), CB_ERR);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_SETITEMDATA, (WPARAM)-1, 5), CB_ERR);

        char text[16] = "";
        // "gamma" has five characters; neither count includes the terminator.
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETLBTEXTLEN, 2, 0), 5);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
        EXPECT_STREQ(text, "gamma");

        // Deleting before the selection keeps the same entry selected; deleting it clears it.
        SendDlgItemMessageA(d, kCombo, CB_SETCURSEL, 2, 0);
        // Removing index 0 returns the remaining count, 2. The selection moves from 2 to 1 so it
        // stays on gamma, and the data 77 moves with its entry from index 1 to index 0.
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_DELETESTRING, 0, 0), 2);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETITEMDATA, 0, 0), 77);
        SendDlgItemMessageA(d, kCombo, CB_DELETESTRING, 1, 0);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETCURSEL, 0, 0), CB_ERR);

        // An out-of-range selection is refused and leaves nothing selected.
        SendDlgItemMessageA(d, kCombo, CB_SETCURSEL, 0, 0);
        // With one entry left, index 9 is refused, and the earlier selection of 0 is cleared as
        // well.
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_SETCURSEL, 9, 0), CB_ERR);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETCURSEL, 0, 0), CB_ERR);

        SendDlgItemMessageA(d, kCombo, CB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETCOUNT, 0, 0), 0);
        EXPECT_TRUE(DialogTestEntries(d, kCombo).empty());
        EXPECT_EQ((DialogTestEntries(d, kList)), (std::vector<std::string>{"one", "two"}));

        // List messages mean nothing to a check box, nor button messages to a list.
        EXPECT_EQ(SendDlgItemMessageA(d, kCheck, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), 0);
        EXPECT_EQ(SendDlgItemMessageA(d, kList, BM_SETCHECK, BST_CHECKED, 0), CB_ERR);
        EXPECT_EQ(SendDlgItemMessageA(d, 999, CB_GETCOUNT, 0, 0), 0);
    });
    // Messages sent straight to controls raise no notifications. A driver that returns without
    // closing the dialog also produces no IDCANCEL command.
    EXPECT_TRUE(rec.commands.empty());
}

TEST_F(DialogTest, DisabledControlsTakeNoInputAndGiveUpTheFocus)
{
    Run([&](HWND d) {
        EXPECT_FALSE(DialogTestClick(d, kRadioC));
        EXPECT_FALSE(DialogTestClick(d, kOther));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kOther)));

        ASSERT_TRUE(DialogTestSelect(d, kCombo, 1));
        EXPECT_EQ(DialogTestFocus(d), kCombo);
        // EnableWindow returns whether the window was already disabled, so FALSE here means the
        // combo box was enabled. Disabling it must move the focus elsewhere.
        EXPECT_FALSE(EnableWindow(GetDlgItem(d, kCombo), FALSE));
        EXPECT_NE(DialogTestFocus(d), kCombo);
        EXPECT_FALSE(DialogTestSelect(d, kCombo, 0));
        EXPECT_TRUE(EnableWindow(GetDlgItem(d, kCombo), TRUE));  // it was disabled
        EXPECT_TRUE(DialogTestSelect(d, kCombo, 0));

        // Enter and Escape still work while the OK button is disabled: Escape cancels.
        EnableWindow(GetDlgItem(d, IDOK), FALSE);
        // With OK disabled, Enter presses nothing, so the last command is still the combo box's
        // selection. Escape then ends the dialog through IDCANCEL.
        DialogTestKey(d, DialogKey::Enter);
        EXPECT_EQ(rec.commands.back().id, kCombo);
        DialogTestKey(d, DialogKey::Escape);
    });
    ASSERT_FALSE(rec.commands.empty());
    EXPECT_EQ(rec.commands.back().id, IDCANCEL);
    // A null window cannot be enabled.
    EXPECT_FALSE(EnableWindow(nullptr, TRUE));
}

TEST_F(DialogTest, KeyboardMovesFocusSelectsAndPressesAsUsersExpect)
{
    INT_PTR result = Run([&](HWND d) {
        // The first control that takes the focus has it; labels and disabled controls are skipped.
        EXPECT_EQ(DialogTestFocus(d), kCombo);
        // The first ShiftTab returns to the combo box, and the second wraps round to Cancel, the
        // last item that can take the focus.
        DialogTestKey(d, DialogKey::Tab);
        EXPECT_EQ(DialogTestFocus(d), kList);
        DialogTestKey(d, DialogKey::ShiftTab);
        DialogTestKey(d, DialogKey::ShiftTab);
        EXPECT_EQ(DialogTestFocus(d), IDCANCEL);  // wrapped round
        DialogTestKey(d, DialogKey::Tab);
        EXPECT_EQ(DialogTestFocus(d), kCombo);

        // Starting on alpha (0), two Downs reach gamma (2), and the third is refused at the end of
        // the list.
        DialogTestKey(d, DialogKey::Down);
        DialogTestKey(d, DialogKey::Down);
        DialogTestKey(d, DialogKey::Down);  // already on the last entry: nothing
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETCURSEL, 0, 0), 2);
        DialogTestKey(d, DialogKey::Up);
        EXPECT_EQ(SendDlgItemMessageA(d, kCombo, CB_GETCURSEL, 0, 0), 1);

        // Tab from the combo box passes the list on its way to the check box.
        DialogTestKey(d, DialogKey::Tab);
        DialogTestKey(d, DialogKey::Tab);
        EXPECT_EQ(DialogTestFocus(d), kCheck);
        DialogTestKey(d, DialogKey::Space);
        EXPECT_EQ(IsDlgButtonChecked(d, kCheck), (UINT)BST_CHECKED);
        DialogTestKey(d, DialogKey::Space);
        EXPECT_EQ(IsDlgButtonChecked(d, kCheck), (UINT)BST_UNCHECKED);

        // Arrows move the check within a radio group, never onto a disabled button.
        DialogTestKey(d, DialogKey::Tab);
        EXPECT_EQ(DialogTestFocus(d), kRadioA);
        DialogTestKey(d, DialogKey::Space);
        DialogTestKey(d, DialogKey::Right);
        EXPECT_EQ(IsDlgButtonChecked(d, kRadioA), 0u);
        EXPECT_EQ(IsDlgButtonChecked(d, kRadioB), (UINT)BST_CHECKED);
        DialogTestKey(d, DialogKey::Right);
        EXPECT_EQ(IsDlgButtonChecked(d, kRadioB), (UINT)BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, kRadioC), 0u);

        // Enter away from any button presses the default button.
        DialogTestKey(d, DialogKey::Tab);
        EXPECT_EQ(DialogTestFocus(d), kEdit);
        DialogTestKey(d, DialogKey::Enter);
    });
    EXPECT_EQ(result, 101);
    std::vector<int> changes;
    for (const Command& c : rec.commands)
        if (c.id == kCombo) changes.push_back(c.code);
    EXPECT_EQ(changes.size(), 3u);  // two steps down and one up; the refused step notifies nothing
}

TEST_F(DialogTest, RadioAndTextHelpers)
{
    Run([&](HWND d) {
        // CheckRadioButton works on the range A..C and can check C even though C is disabled.
        // Clicking A then clears C.
        EXPECT_TRUE(CheckRadioButton(d, kRadioA, kRadioC, kRadioC));
        EXPECT_EQ(IsDlgButtonChecked(d, kRadioC), (UINT)BST_CHECKED);
        EXPECT_TRUE(DialogTestClick(d, kRadioA));
        EXPECT_EQ(IsDlgButtonChecked(d, kRadioC), 0u);
        EXPECT_EQ(IsDlgButtonChecked(d, kRadioA), (UINT)BST_CHECKED);

        EXPECT_TRUE(SetDlgItemTextA(d, kEdit, "player one"));
        char small[7];
        // Filling the buffer with 'x' makes the test fail unless the call writes its own
        // terminator. Seven bytes hold six characters plus the terminator, so "player one" is cut
        // to "player" and 6 is returned.
        std::memset(small, 'x', sizeof(small));
        EXPECT_EQ(GetDlgItemTextA(d, kEdit, small, sizeof(small)), 6u);
        EXPECT_STREQ(small, "player");
        char buffer[32];
        // A combo box's text is its selected entry, which is alpha here.
        EXPECT_EQ(GetDlgItemTextA(d, kCombo, buffer, sizeof(buffer)), 5u);
        EXPECT_STREQ(buffer, "alpha");
        // An unknown id returns 0 and still leaves an empty string in the buffer.
        EXPECT_EQ(GetDlgItemTextA(d, 999, buffer, sizeof(buffer)), 0u);
        EXPECT_STREQ(buffer, "");
        EXPECT_FALSE(SetDlgItemTextA(d, 999, "x"));
    });
}

TEST_F(DialogTest, BackspaceAndDeleteEraseBesideTheCaretOrAllTheSelectedText)
{
    Run([&](HWND d) {
        auto text = [&] {
            char b[32];
            GetDlgItemTextA(d, kEdit, b, sizeof b);
            return std::string(b);
        };
        // The key goes to the dialog, not the edit control, so the dialog must route it to the
        // focused edit.
        auto key = [&](int vk) { SendMessageA(d, WM_KEYDOWN, static_cast<WPARAM>(vk), 1); };
        // WM_CHAR with character 8 is a backspace.
        auto backspace = [&] { SendMessageA(d, WM_CHAR, 8, 0); };
        auto changes = [&] {
            return std::count_if(rec.commands.begin(), rec.commands.end(),
                                 [](const Command& c) { return c.id == kEdit && c.code == EN_CHANGE; });
        };
        // Typing leaves the caret at the end, so the backspace removes the 'd'.
        ASSERT_TRUE(DialogTestType(d, kEdit, "abcd"));
        backspace();
        EXPECT_EQ(text(), "abc");
        key(VK_HOME);
        key(VK_DELETE);
        EXPECT_EQ(text(), "bc");
        const auto before = changes();
        backspace();  // nothing before the caret
        key(VK_END);
        key(VK_DELETE);  // nothing after it
        EXPECT_EQ(text(), "bc");
        EXPECT_EQ(changes(), before) << "nothing erased, nothing told";
        // The caret moves from after "bc" to between b and c, so the backspace erases b.
        key(VK_LEFT);
        backspace();
        EXPECT_EQ(text(), "c");
        // Coming back to the edit by the keyboard selects all its text: either key takes it all.
        DialogTestKey(d, DialogKey::Tab);
        DialogTestKey(d, DialogKey::ShiftTab);
        key(VK_DELETE);
        EXPECT_EQ(text(), "");
        ASSERT_TRUE(DialogTestType(d, kEdit, "xy"));
        DialogTestKey(d, DialogKey::Tab);
        DialogTestKey(d, DialogKey::ShiftTab);
        backspace();
        EXPECT_EQ(text(), "");
        // Only the edits that changed the text count: the erasures after the baseline and the
        // typing of "xy". The two refused keys add nothing.
        EXPECT_EQ(changes(), before + 4);
    });
}

TEST_F(DialogTest, ADriverThatLeavesTheDialogOpenGetsCancel)
{
    // A driver that returns with the dialog still open gets IDCANCEL. A null template, a null
    // procedure, or an oversized width each fail with -1.
    EXPECT_EQ(Run([](HWND) {}), IDCANCEL);
    DialogSetTestDriver([](HWND) {});
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, nullptr, nullptr, RecordingProc, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &tpl, nullptr, nullptr, 0), -1);
    DialogTemplate huge = tpl;
    huge.Width = 100000;
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &huge, nullptr, RecordingProc, 0), -1);
}

TEST_F(DialogTest, TemplatesAreFoundByResourceIdOrName)
{
    // A template can be registered under an integer resource id or a string name. An unregistered
    // id gives -1, and the two registered ones end on alpha, giving 100.
    RegisterDialogTemplate(MAKEINTRESOURCEA(321), tpl);
    RegisterDialogTemplate("NAMED", tpl);
    DialogSetTestDriver([](HWND d) { DialogTestClick(d, IDOK); });
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(321), nullptr, RecordingProc, 0), 100);
    EXPECT_EQ(DialogBoxParamA(nullptr, "NAMED", nullptr, RecordingProc, 0), 100);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(322), nullptr, RecordingProc, 0), -1);
}

TEST_F(DialogTest, EndingInsideInitReturnsWithoutWaiting)
{
    // Ending the dialog during WM_INITDIALOG makes it return 55 at once, and the driver is never
    // called.
    rec.onInit = [](HWND d) { EndDialog(d, 55); };
    bool driven = false;
    EXPECT_EQ(Run([&](HWND) { driven = true; }), 55);
    EXPECT_FALSE(driven);
}

// Counts the dark (text and mark) pixels inside a rectangle.
int InkIn(const std::vector<uint8_t>& rgb, int width, int x0, int y0, int x1, int y1)
{
    // Pixels are row-major with three bytes each, and the rectangle is half-open. A pixel counts
    // as ink when its channels sum below 150. The caller must keep the rectangle inside the image,
    // because indices are not checked.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
            if (p[0] + p[1] + p[2] < 150) ++n;
        }
    return n;
}

TEST_F(DialogTest, PictureShowsLabelsChecksAndTheChosenEntry)
{
    Run([&](HWND d) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(DialogTestRender(d, w, h, rgb));
        ASSERT_EQ(w, 400);
        ASSERT_EQ(h, 300);
        ASSERT_EQ(rgb.size(), (size_t)w * h * 3);
        // The first rectangle covers the label's 80 by 24 area at (10,10). The second lies between
        // the edit, which ends at y 194, and the buttons at y 250, where nothing is drawn.
        EXPECT_GT(InkIn(rgb, w, 10, 10, 90, 34), 40);   // "Pick:" is written
        EXPECT_EQ(InkIn(rgb, w, 10, 200, 90, 240), 0);  // empty face stays empty
        // The sample sits inside radio A, which starts at (10,140), so checking A must add dark
        // pixels there.
        int before = InkIn(rgb, w, 13, 147, 21, 155);   // inside radio A's box
        DialogTestClick(d, kRadioA);
        ASSERT_TRUE(DialogTestRender(d, w, h, rgb));
        EXPECT_GT(InkIn(rgb, w, 13, 147, 21, 155), before);

        // White (the entry box) with dark text where the chosen entry sits; a different entry
        // draws differently.
        std::vector<uint8_t> first = rgb;
        // Moving the selection from alpha to gamma must change the rendered image.
        SendDlgItemMessageA(d, kCombo, CB_SETCURSEL, 2, 0);
        ASSERT_TRUE(DialogTestRender(d, w, h, rgb));
        EXPECT_NE(first, rgb);
    });
}

// Entries too wide for the box (or for a list's rows) are the ones reported cut; a combo box's
// dropped list is as wide as the box, so what fits the box beside the drop button fits there too.
TEST_F(DialogTest, EntriesWiderThanTheirControlAreReportedCut)
{
    const std::string wide = "An entry far too long for a box two hundred pixels wide";
    Run([&](HWND d) {
        // The three starting entries all fit, so none is reported cut until the long entry is
        // added.
        EXPECT_TRUE(DialogTestCutEntries(d, kCombo).empty());
        SendDlgItemMessageA(d, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        SendDlgItemMessageA(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
        SendDlgItemMessageA(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        EXPECT_EQ(DialogTestCutEntries(d, kCombo), std::vector<std::string>{wide});
        EXPECT_EQ(DialogTestCutEntries(d, kList), std::vector<std::string>{wide});
        EXPECT_TRUE(DialogTestCutEntries(d, 999).empty());
        DialogTestClick(d, IDCANCEL);
    });
}

// The real window: events reach the dialog through SDL while the program's messages keep flowing.
TEST_F(DialogTest, WindowTakesKeysFromItsOwnSdlWindow)
{
    ASSERT_TRUE(PlatformInit());
    // SDL numbers windows in creation order: the dialog's window comes next after the probe.
    SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(probe, nullptr);
    Uint32 dialogWindow = SDL_GetWindowID(probe) + 1;
    SDL_DestroyWindow(probe);

    // The events are queued during initialization, when the dialog's window already exists. Two
    // Downs move from alpha to gamma, and Return presses OK, giving 102.
    rec.onInit = [dialogWindow](HWND) {
        for (SDL_Keycode key : {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.windowID = dialogWindow;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = key;
            e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            SDL_PushEvent(&e);
        }
    };
    // With no driver, the dialog must read the pushed events from its own loop.
    DialogSetTestDriver(nullptr);
    INT_PTR result = DialogBoxIndirectParamA(nullptr, &tpl, nullptr, RecordingProc, 0);
    EXPECT_EQ(result, 102);
}

TEST_F(DialogTest, MouseOpensTheDropDownPicksAnEntryAndPressesOk)
{
    ASSERT_TRUE(PlatformInit());
    SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(probe, nullptr);
    Uint32 dialogWindow = SDL_GetWindowID(probe) + 1;
    SDL_DestroyWindow(probe);

    rec.onInit = [dialogWindow](HWND) {
        auto click = [dialogWindow](int x, int y) {
            for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                SDL_Event e{};
                e.type = type;
                e.button.windowID = dialogWindow;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.x = x;
                e.button.y = y;
                SDL_PushEvent(&e);
            }
        };
        click(150, 20);   // opens the drop-down over the list box below it
        click(150, 81);   // its third row
        click(240, 262);  // pressed on OK but released outside: nothing
        // The press lands on Cancel, which spans x 300 to 380, but the release at (10,290) hits no
        // control, so Cancel is not pressed.
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = dialogWindow;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 310;
        e.button.y = 262;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        e.button.x = 10;
        e.button.y = 290;
        SDL_PushEvent(&e);
        click(240, 265);  // OK
    };
    DialogSetTestDriver(nullptr);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &tpl, nullptr, RecordingProc, 0), 102);
    std::vector<int> ids;
    for (const Command& c : rec.commands) ids.push_back(c.id);
    // Only the combo box's change and OK reach the procedure; the two abandoned presses send
    // nothing.
    EXPECT_EQ(ids, (std::vector<int>{kCombo, IDOK}));
}

TEST_F(DialogTest, WithoutADisplayAnUnansweredDialogEndsAsCancel)
{
    ASSERT_TRUE(PlatformInit());
    // With no driver and no events, the dialog still ends, with IDCANCEL and no recorded command.
    DialogSetTestDriver(nullptr);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &tpl, nullptr, RecordingProc, 0), IDCANCEL);
    EXPECT_TRUE(rec.commands.empty());
}

// A dialog's frames come from a thread of its own: when the system refuses it (a shell's
// `ulimit -v`), there is no dialog (-1), and a message box is the core's (headless: the
// terminal's line and the first button).
TEST_F(DialogTest, AThreadRefusedIsNoDialogAndABoxStillAnswers)
{
    ASSERT_TRUE(PlatformInit());
    DialogSetTestDriver([](HWND d) { DialogTestClick(d, IDOK); });
    // The lambda's value becomes the result. It is 0 only when the dialog is refused with -1 and
    // the MB_YESNO box answers IDYES, its first button.
    const int result = RunWithAddressSpaceHeadroom(kSmallHeadroom, [&] {
        if (DialogBoxIndirectParamA(nullptr, &tpl, nullptr, RecordingProc, 0) != -1) return 1;
        return MessageBoxA(nullptr, "Not enough video memory.", "Test", MB_YESNO) == IDYES ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1: a dialog without its thread; 2: the box not answered; -1: the refusal escaped as "
                            "an exception";
}

TEST_F(DialogTest, QuitWhileOpenCancelsAndIsHandedBack)
{
    ASSERT_TRUE(PlatformInit());
    // The quit is posted during initialization. The dialog must cancel and leave WM_QUIT, with
    // exit code 7, in the queue for its caller.
    rec.onInit = [](HWND) { PostQuitMessage(7); };
    DialogSetTestDriver(nullptr);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &tpl, nullptr, RecordingProc, 0), IDCANCEL);
    MSG msg{};
    bool quit = false;
    // The queue is drained so the test can check that the WM_QUIT came back with its code.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT) {
            quit = true;
            EXPECT_EQ(msg.wParam, 7u);
        }
    EXPECT_TRUE(quit);
}

}  // namespace
