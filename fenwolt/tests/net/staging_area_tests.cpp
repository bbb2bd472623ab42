// The staging area over the DirectPlay stand-in on loopback, worked by control id: the host's
// side with another computer speaking the stage messages, and the guest's side with another
// computer hosting.
#include "dialogs_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using netdialogs::FakePeer;
using netdialogs::User;

// Control ids of the stage dialog. Slot 1's ready box, slot button and name are slot 0's ids plus
// one.
constexpr int kStart = IDC_STAGE_START, kChatList = IDC_STAGE_CHAT_LIST, kChatEdit = IDC_STAGE_CHAT_EDIT,
              kStatus = IDC_STAGE_STATUS, kReady0 = IDC_STAGE_READY0, kReady1 = IDC_STAGE_READY0 + 1,
              kSlot1 = IDC_STAGE_SLOTBTN0 + 1, kName0 = IDC_STAGE_NAME0, kName1 = IDC_STAGE_NAME0 + 1,
              kCancel = IDC_STAGE_CANCEL;

// The stage found among the open dialogs by part of its title, or nullptr while it is not yet
// created.
HWND StageDialog()
{
    for (HWND d : DialogTestOpenDialogs())
        if (DialogTestTitle(d).find("Multiplayer Stage") != std::string::npos) return d;
    return nullptr;
}

// Stores the dialog in d as it looks, so a caller polling this gets the handle once the dialog
// shows. Id 0 is how every test here asks about the dialog as a whole.
bool Shown(HWND& d)
{
    d = StageDialog();
    return d && DialogTestIsVisible(d, 0);
}

// Each test drives the stage under test (ut->stage) from a second thread while DoStage blocks the
// main thread, sometimes with a FakePeer on loopback playing the other computer.
class StageTest : public netdialogs::DialogFixture {
protected:
    // Runs the stage on this (the main) thread while `steps` play the user on another.
    HRESULT RunStage(const char* player, BOOL hosting, std::function<void(User&)> steps)
    {
        // The steps must end the stage by Cancel, Start, Escape or the session's end, or DoStage
        // never returns. Finish is reached only once it has.
        User user(std::move(steps));
        const HRESULT result = ut->stage->DoStage(player, hosting);
        user.Finish();
        return result;
    }
    // The same once the stage's dialog is shown; `steps` are given the dialog.
    HRESULT RunShownStage(const char* player, BOOL hosting, std::function<void(User&, HWND)> steps)
    {
        // The lambda holds steps by reference, which is valid because RunStage returns only after
        // the steps are finished.
        return RunStage(player, hosting, [&](User& u) {
            HWND d = nullptr;
            // Polls until Shown has found a visible dialog, so the steps always receive a shown
            // dialog.
            ASSERT_TRUE(u.Until([&] { return Shown(d); }));
            steps(u, d);
        });
    }
    // The other computer hosts a session and the code under test joins it as "Guesty" on loopback
    // (first port of the range, as the first host takes it), until both see each other.
    HRESULT JoinSessionOf(FakePeer& host, const char* session = "Quillane", const char* hostName = "Hosty")
    {
        HRESULT hr = host.Host(session, NET_SESSION_PLAYERS, hostName);
        // The name is set before connecting, so the host sees the player under test as Guesty.
        if (hr == S_OK) hr = netdialogs::SetName(ut->peer, "Guesty");
        if (FAILED(hr)) return hr;
        DPN_APPLICATION_DESC desc{};
        desc.dwSize = sizeof desc;
        desc.guidApplication = NetApplicationGuid;
        IDirectPlay8Address* address = netdialogs::TcpAddress();
        DPNHANDLE handle = 0;
        // Only the application GUID is filled in, and the loopback TCP address names the host to
        // reach.
        hr = ut->peer->Connect(&desc, address, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &handle, 0);
        address->Release();
        // A connect that is still pending is expected. Only a real failure returns early.
        if (FAILED(hr) && hr != DPNSUCCESS_PENDING) return hr;
        // Two players on this side means the local player and the host both exist. The host must
        // then see this side as well.
        if (!netdialogs::WaitUntil([] { return Net.playerCount >= 2; })) return DPNERR_TIMEDOUT;
        return host.WaitForOther() ? S_OK : DPNERR_TIMEDOUT;
    }
    // The latest table sent to peer, decoded only when it is exactly StageData's size. No table,
    // or one of another size, gives a zeroed StageData, whose fields the checks then reject.
    static StageData LastTable(FakePeer& peer)
    {
        StageData d{};
        auto tables = peer.ReceivedWithId(STAGE_MSGID_SETSTAGEDATA);
        if (!tables.empty() && tables.back().bytes.size() == sizeof d)
            std::memcpy(&d, tables.back().bytes.data(), sizeof d);
        return d;
    }
};

// --- The host's side ------------------------------------------------------------------------

TEST_F(StageTest, HostAloneAndReadyWaitsForMorePlayersAndCannotStart)
{
    // The code under test hosts on its own peer before the stage opens.
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        // OnMain runs the lambda on the main thread, where the dialog lives, and returns the
        // lambda's result to the steps.
        u.OnMain([&] {
            EXPECT_EQ(DialogTestTitle(d), "Dorvanix: MultiMachine Setup - Multiplayer Stage");
            EXPECT_EQ(DialogTestText(d, kName0), "Hosty");
            EXPECT_EQ(DialogTestText(d, kSlot1), "Open");
            EXPECT_TRUE(DialogTestIsVisible(d, kSlot1));
            EXPECT_FALSE(DialogTestIsVisible(d, kName1));
            EXPECT_EQ(DialogTestText(d, kStatus), "Ready?  Flag the checkbox next to your name.");
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kReady0)));
            // Slot 1's ready box is disabled because only the player in a slot ticks his own.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kReady1)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kStart)));
            return DialogTestClick(d, kReady0);
        });
        // With nobody in slot 1, a ready host can only wait.
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kStatus) == "Waiting for more players to join."; }));
        u.OnMain([&] {
            EXPECT_EQ(IsDlgButtonChecked(d, kReady0), static_cast<UINT>(BST_CHECKED));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kStart)));
            // The click is expected to fail while Start is disabled.
            EXPECT_FALSE(DialogTestClick(d, kStart)) << "nobody to play with";
            return DialogTestClick(d, kCancel);
        });
    });
    // Cancel goes back one wizard step, not a quit, and leaves the stage inactive.
    EXPECT_EQ(result, WIZARD_RESULT_BACK);
    EXPECT_FALSE(ut->stage->IsActive());
}

TEST_F(StageTest, GuestJoinsBothReadyAndOnlyTheHostsStartIsEnabled)
{
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    FakePeer guest;
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        // The guest joins after the dialog is up, so the running stage gives it its slot.
        ASSERT_EQ(guest.Join("Quillane", "Guesty"), S_OK);
        ASSERT_TRUE(guest.WaitForMessage(STAGE_MSGID_SETSLOTID));
        auto slotMessage = guest.ReceivedWithId(STAGE_MSGID_SETSLOTID)[0];
        ASSERT_EQ(slotMessage.bytes.size(), sizeof(StageMsgSlot));
        StageMsgSlot slot;
        std::memcpy(&slot, slotMessage.bytes.data(), sizeof slot);
        // The first free slot after the host's slot 0.
        EXPECT_EQ(slot.slot, 1);
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kSlot1) == "Guesty"; }));
        StageData table = LastTable(guest);
        EXPECT_EQ(table.slots[1].status, SLOT_PLAYER);
        EXPECT_STREQ(table.slots[1].name, "Guesty");
        // The table records each player's id. The host's own slot is sent with id 0.
        EXPECT_EQ(table.slots[1].dpnid, guest.LocalId());
        EXPECT_EQ(table.slots[0].dpnid, 0u);

        // SlotMessage builds the one-slot stage message. The host applies the guest's ready to
        // slot 1.
        guest.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETREADY, 1));
        ASSERT_TRUE(u.Until([&] { return IsDlgButtonChecked(d, kReady1) == BST_CHECKED; }));
        u.OnMain([&] {
            EXPECT_EQ(DialogTestText(d, kStatus), "Ready?  Flag the checkbox next to your name.");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kStart)));
            return DialogTestClick(d, kReady0);
        });
        // Start is enabled only once both slots are ticked.
        ASSERT_TRUE(u.Until([&] { return IsWindowEnabled(GetDlgItem(d, kStart)) != FALSE; }));
        EXPECT_EQ(u.OnMain([&] { return DialogTestText(d, kStatus); }),
                  "All are ready! Waiting for you to start the game.");
        // Either unticking takes the start away again.
        guest.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_CLEARREADY, 1));
        ASSERT_TRUE(u.Until([&] { return !IsWindowEnabled(GetDlgItem(d, kStart)); }));
        EXPECT_EQ(u.OnMain([&] { return DialogTestText(d, kStatus); }),
                  "Waiting until all players check the Ready flag.");
        guest.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETREADY, 1));
        ASSERT_TRUE(u.Until([&] { return IsWindowEnabled(GetDlgItem(d, kStart)) != FALSE; }));
        // The same rule from the host's side: unticking slot 0 takes Start away, and ticking it
        // again gives it back.
        u.OnMain([&] { return DialogTestClick(d, kReady0); });
        ASSERT_TRUE(u.Until([&] { return !IsWindowEnabled(GetDlgItem(d, kStart)); }));
        u.OnMain([&] { return DialogTestClick(d, kReady0); });
        ASSERT_TRUE(u.Until([&] { return IsWindowEnabled(GetDlgItem(d, kStart)) != FALSE; }));
        u.OnMain([&] { return DialogTestClick(d, kStart); });
    });
    EXPECT_EQ(result, WIZARD_RESULT_NEXT);
    // Starting tells the guest, and the maximum is fixed at the two players present.
    EXPECT_TRUE(guest.WaitForMessage(STAGE_MSGID_STARTGAME));
    EXPECT_EQ(netdialogs::SessionMaxPlayers(ut->peer), 2u) << "starting sets the players present";
}

TEST_F(StageTest, ClosingAndOpeningSlotOneChangesTheSessionsMaximumWithinItsOwn)
{
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    FakePeer guest;
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        // A click on the empty slot's button closes it, with no question since nobody is in it.
        u.OnMain([&] { return DialogTestClick(d, kSlot1); });
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kSlot1) == "Closed"; }));
        // The session's maximum follows the open slots: the host plus no open slot gives 1.
        EXPECT_EQ(netdialogs::SessionMaxPlayers(ut->peer), 1u);
        // The join is limited to 3000 ms, so the refusal shows in bounded time.
        EXPECT_NE(guest.Join("Quillane", "Guesty", 3000), S_OK) << "a closed slot keeps the guest out";
        u.OnMain([&] { return DialogTestClick(d, kSlot1); });
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kSlot1) == "Open"; }));
        EXPECT_EQ(netdialogs::SessionMaxPlayers(ut->peer), 2u);
        StageSlot slots[STAGE_SLOTS];
        ut->stage->CopySlots(slots);
        // Slots 2 and up stay closed whatever slot 1 does, so the maximum never rises above 2.
        for (int i = 2; i < STAGE_SLOTS; ++i) EXPECT_EQ(slots[i].status, SLOT_CLOSED) << i;
        // Escape leaves the stage altogether and tells the others.
        u.OnMain([&] {
            DialogTestKey(d, DialogKey::Escape);
            return 0;
        });
    });
    // Escape quits the whole wizard, where Cancel only goes back.
    EXPECT_EQ(result, WIZARD_RESULT_QUIT);
}

TEST_F(StageTest, RejectIsAskedWithoutHoldingTheStageAndKeepsTheHostsOwnSlot)
{
    // Boxes are not recorded here, so the reject question reaches the driver set below.
    PlatformRecordMessageBoxes(false);
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    FakePeer guest;
    std::vector<std::string> questions;
    bool stageFreeWhileAsked = false;
    // The driver records each box's title. It answers No to the first question and Yes to any
    // later one.
    DialogSetTestDriver([&](HWND box) {
        questions.push_back(DialogTestTitle(box));
        // Another thread can take the stage's lock while the question is up.
        auto probe = std::async(std::launch::async, [&] {
            StageSlot slots[STAGE_SLOTS];
            ut->stage->CopySlots(slots);
        });
        // If the probe is not ready in time, the future's destructor still blocks until the async
        // task finishes, so a lock held across the question would stall this driver.
        stageFreeWhileAsked =
            probe.wait_for(std::chrono::milliseconds(netdialogs::PatienceMs)) == std::future_status::ready;
        DialogTestClick(box, questions.size() == 1 ? IDNO : IDYES);
    });
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        ASSERT_EQ(guest.Join("Quillane", "Guesty"), S_OK);
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kSlot1) == "Guesty"; }));
        // A click on an occupied slot asks whether to reject its player. No leaves the guest in
        // place.
        u.OnMain([&] { return DialogTestClick(d, kSlot1); });  // No
        EXPECT_EQ(u.OnMain([&] { return DialogTestText(d, kSlot1); }), "Guesty");
        u.OnMain([&] { return DialogTestClick(d, kSlot1); });  // Yes
        EXPECT_TRUE(guest.WaitForMessage(STAGE_MSGID_REJECTPLAYER));
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kSlot1) == "Open"; }));
        // The rejected guest goes; the host keeps his own slot.
        guest.Close();
        // The session is down to the host alone once the guest's leaving has been handled.
        ASSERT_TRUE(netdialogs::WaitUntil([] { return Net.playerCount == 1; }));
        u.Until([&] { return true; }, 100);
        StageSlot slots[STAGE_SLOTS];
        ut->stage->CopySlots(slots);
        // SLOT_STATE_MASK drops the flags kept with the state, so only the slot's state is
        // compared.
        EXPECT_EQ(slots[0].status & SLOT_STATE_MASK, SLOT_PLAYER);
        EXPECT_STREQ(slots[0].name, "Hosty");
        EXPECT_EQ(u.OnMain([&] { return DialogTestText(d, kName0); }), "Hosty");
        u.OnMain([&] { return DialogTestClick(d, kCancel); });
    });
    EXPECT_EQ(result, WIZARD_RESULT_BACK);
    // Two questions: the No and the Yes.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], "DirectPlay Multiplayer Stage");
    EXPECT_TRUE(stageFreeWhileAsked);
}

TEST_F(StageTest, APlayerWhoNeverGotASlotLeavesTheHostsSlotAlone)
{
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    // A player record made here stands in for DirectPlay's player context. The test releases its
    // own reference after the stage has ended.
    auto* ghost = new PlayerRecord{1, 0x7777, 0, "Ghost", 0};
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        // With slot 1 closed, no slot is free for a newcomer.
        u.OnMain([&] { return DialogTestClick(d, kSlot1); });
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kSlot1) == "Closed"; }));
        // A player arriving with every slot closed is turned away and keeps slot number 0.
        DPNMSG_CREATE_PLAYER created{sizeof created, ghost->id, ghost};
        // The handler is called directly, with the record as the player context, as the session
        // would call it.
        ut->stage->MessageHandler(nullptr, DPN_MSGID_CREATE_PLAYER, &created);
        EXPECT_EQ(ghost->slot, 0);
        DPNMSG_DESTROY_PLAYER destroyed{sizeof destroyed, ghost->id, ghost, DPNDESTROYPLAYERREASON_NORMAL};
        // The record's slot number is still 0, and the destroy must not clear slot 0, which is the
        // host's.
        ut->stage->MessageHandler(nullptr, DPN_MSGID_DESTROY_PLAYER, &destroyed);
        StageSlot slots[STAGE_SLOTS];
        ut->stage->CopySlots(slots);
        EXPECT_EQ(slots[0].status & SLOT_STATE_MASK, SLOT_PLAYER);
        EXPECT_STREQ(slots[0].name, "Hosty");
        // The count is back at its start, so create and destroy took and gave back the same
        // reference.
        EXPECT_EQ(ghost->refCount, 1) << "the stage gave back the reference it took";
        u.OnMain([&] { return DialogTestClick(d, kCancel); });
    });
    EXPECT_EQ(result, WIZARD_RESULT_BACK);
    // The test's own reference is released with the player list lock held.
    EnterCriticalSection(&Net.playerListLock);
    ReleasePlayerRecord(ghost);
    LeaveCriticalSection(&Net.playerListLock);
}

TEST_F(StageTest, UnsoundStageMessagesFromAGuestChangeNothing)
{
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    FakePeer guest;
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        ASSERT_EQ(guest.Join("Quillane", "Guesty"), S_OK);
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kSlot1) == "Guesty"; }));
        // A snapshot of the slots, compared byte for byte once the messages below have been
        // handled.
        StageSlot before[STAGE_SLOTS];
        ut->stage->CopySlots(before);
        size_t chatLines = u.OnMain([&] { return DialogTestEntries(d, kChatList).size(); });

        // Slot 0 is the host's own, 12 and -1 are out of range, and slot numbers are given out
        // only by the host.
        guest.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETREADY, 0));  // the host's slot
        guest.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETREADY, 12));
        guest.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETREADY, -1));
        guest.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETSLOTID, 1));
        std::vector<uint8_t> shortReady = netdialogs::SlotMessage(STAGE_MSGID_SETREADY, 1);
        // Ready messages cut to 6 bytes or padded to 12 have the wrong size and must be dropped.
        shortReady.resize(6);
        guest.SendToOthers(shortReady);
        std::vector<uint8_t> longReady = netdialogs::SlotMessage(STAGE_MSGID_SETREADY, 1);
        longReady.resize(12);
        guest.SendToOthers(longReady);
        // A message too short to carry anything.
        guest.SendToOthers({0x01, 0x20});
        // A whole table from a guest, claiming both slots.
        StageData forged = netdialogs::Table("Guesty", true, "Guesty", true, guest.LocalId());
        guest.SendToOthers(netdialogs::Bytes(&forged, sizeof forged));
        std::vector<uint8_t> endless = netdialogs::ChatMessage("");
        // Everything after the first 4 bytes becomes 'x', so the chat text has no terminating zero
        // anywhere in the buffer.
        std::fill(endless.begin() + 4, endless.end(), 'x');
        guest.SendToOthers(endless);
        // Only the host rejects players.
        guest.SendToOthers(netdialogs::BareMessage(STAGE_MSGID_REJECTPLAYER));
        // Delivery is in order: once this one is seen, the others were handled.
        guest.SendToOthers(netdialogs::ChatMessage("still here"));
        // One line more than before means only "still here" was added. The unterminated chat added
        // nothing.
        ASSERT_TRUE(u.Until([&] { return DialogTestEntries(d, kChatList).size() == chatLines + 1; }));
        StageSlot after[STAGE_SLOTS];
        ut->stage->CopySlots(after);
        EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
        EXPECT_EQ(u.OnMain([&] { return DialogTestEntries(d, kChatList).back(); }), "<Guesty> still here");
        // A sound ready from the same guest still works, so the bad messages did not cut it off.
        guest.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETREADY, 1));
        EXPECT_TRUE(u.Until([&] { return IsDlgButtonChecked(d, kReady1) == BST_CHECKED; }));
        u.OnMain([&] { return DialogTestClick(d, kCancel); });
    });
    EXPECT_EQ(result, WIZARD_RESULT_BACK);
    // A host's Cancel tells the guest that the game is cancelled.
    EXPECT_TRUE(guest.WaitForMessage(STAGE_MSGID_CANCELGAME));
}

TEST_F(StageTest, EnterSendsTheChatLineAndTheListKeepsFiftyOneLines)
{
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    FakePeer guest;
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        ASSERT_EQ(guest.Join("Quillane", "Guesty"), S_OK);
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kSlot1) == "Guesty"; }));
        // Enter with an empty line sends nothing; Enter after typing sends it to all.
        u.OnMain([&] { return DialogTestPostKey(d, kChatEdit, VK_RETURN); });
        u.OnMain([&] { return DialogTestType(d, kChatEdit, "hello there"); });
        u.OnMain([&] { return DialogTestPostKey(d, kChatEdit, VK_RETURN); });
        ASSERT_TRUE(u.Until([&] { return DialogTestEntries(d, kChatList).size() == 1; }));
        EXPECT_EQ(u.OnMain([&] { return DialogTestEntries(d, kChatList)[0]; }), "<Hosty> hello there");
        // The edit box is cleared once its line is sent.
        EXPECT_EQ(u.OnMain([&] { return DialogTestText(d, kChatEdit); }), "");
        ASSERT_TRUE(guest.WaitForMessage(STAGE_MSGID_CHAT));
        auto chats = guest.ReceivedWithId(STAGE_MSGID_CHAT);
        ASSERT_EQ(chats.size(), 1u);
        ASSERT_EQ(chats[0].bytes.size(), sizeof(StageMsgChat));
        EXPECT_STREQ(reinterpret_cast<const StageMsgChat*>(chats[0].bytes.data())->text, "hello there");
        // The status is unchanged, so Enter neither ticked ready nor pressed a default button.
        EXPECT_EQ(u.OnMain([&] { return DialogTestText(d, kStatus); }), "Ready?  Flag the checkbox next to your name.")
            << "Enter pressed no button";

        for (int i = 0; i < 60; ++i) guest.SendToOthers(netdialogs::ChatMessage(("line " + std::to_string(i)).c_str()));
        ASSERT_TRUE(u.Until([&] {
            auto lines = DialogTestEntries(d, kChatList);
            return !lines.empty() && lines.back() == "<Guesty> line 59";
        }));
        auto lines = u.OnMain([&] { return DialogTestEntries(d, kChatList); });
        EXPECT_EQ(lines.size(), 51u);
        EXPECT_EQ(lines.front(), "<Guesty> line 9");
        // With 51 lines, a top index above 40 means the view is scrolled to the end.
        int top = u.OnMain([&] { return DialogTestTopIndex(d, kChatList); });
        EXPECT_GT(top, 40) << "the newest line is in view";
        // A picture of the dialog is saved for looking at by hand.
        u.OnMain([&] { return netdialogs::SaveDialogPicture(d, "net_stage_host.png"); });
        u.OnMain([&] { return DialogTestClick(d, kCancel); });
    });
    EXPECT_EQ(result, WIZARD_RESULT_BACK);
}

TEST_F(StageTest, AGuestWhoJoinedBeforeTheStageOpenedGetsASlot)
{
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    FakePeer guest;
    // The guest is already in the session before DoStage, so the stage must seat players who
    // joined before it opened.
    ASSERT_EQ(guest.Join("Quillane", "Early"), S_OK);
    ASSERT_TRUE(netdialogs::WaitUntil([] { return Net.playerCount == 2; }));
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        ASSERT_TRUE(guest.WaitForMessage(STAGE_MSGID_SETSLOTID));
        ASSERT_TRUE(u.Until([&] { return DialogTestText(d, kSlot1) == "Early"; }));
        u.OnMain([&] { return DialogTestClick(d, kCancel); });
    });
    EXPECT_EQ(result, WIZARD_RESULT_BACK);
}

// --- The guest's side -----------------------------------------------------------------------

TEST_F(StageTest, AGuestsDialogStaysHiddenUntilSlotAndTableHaveArrived)
{
    FakePeer host;
    // The code under test is the guest here, and host plays the other computer.
    ASSERT_EQ(JoinSessionOf(host), S_OK);
    const HRESULT result = RunStage("Guesty", FALSE, [&](User& u) {
        HWND d = nullptr;
        ASSERT_TRUE(u.Until([&] { return (d = StageDialog()) != nullptr; }));
        // A fixed wait rather than a poll: nothing has arrived, so the dialog must still be hidden
        // after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(u.OnMain([&] { return DialogTestIsVisible(d, 0); }));
        // A slot number out of range, and a table with a slot in no known state, are dropped.
        host.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETSLOTID, 99));
        host.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETSLOTID, -1));
        StageData bad = netdialogs::Table("Hosty", false, "Guesty", false, host.Other());
        // 7 is not one of the slot states.
        bad.slots[4].status = 7;
        host.SendToOthers(netdialogs::Bytes(&bad, sizeof bad));
        StageData unterminated = netdialogs::Table("Hosty", false, "Guesty", false, host.Other());
        // The host's name fills its field to the end, with no terminating zero.
        std::memset(unterminated.slots[0].name, 'H', sizeof unterminated.slots[0].name);
        host.SendToOthers(netdialogs::Bytes(&unterminated, sizeof unterminated));
        StageData table = netdialogs::Table("Hosty", false, "Guesty", false, host.Other());
        // One byte short of a table.
        host.SendToOthers(netdialogs::Bytes(&table, sizeof table - 1));
        // This full table is sound and is kept. The dialog still stays hidden because no slot
        // number has come.
        host.SendToOthers(netdialogs::Bytes(&table, sizeof table));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(u.OnMain([&] { return DialogTestIsVisible(d, 0); })) << "no slot number yet";
        // -1 means no slot number is held.
        EXPECT_EQ(ut->stage->LocalSlotNumber(), -1);
        // With both the table and the slot now held, the dialog shows.
        host.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETSLOTID, 1));
        ASSERT_TRUE(u.Until([&] { return DialogTestIsVisible(d, 0); }));
        u.OnMain([&] {
            EXPECT_EQ(DialogTestText(d, kName0), "Hosty");
            EXPECT_EQ(DialogTestText(d, kName1), "Guesty");
            // A guest has no Start or slot buttons and can tick only its own ready box.
            EXPECT_FALSE(DialogTestIsVisible(d, kStart));
            EXPECT_FALSE(DialogTestIsVisible(d, kSlot1));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kReady0)));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kReady1)));
            EXPECT_EQ(DialogTestText(d, kStatus), "Ready?  Flag the checkbox next to your name.");
            return DialogTestClick(d, kReady1);
        });
        ASSERT_TRUE(host.WaitForMessage(STAGE_MSGID_SETREADY));
        auto ready = host.ReceivedWithId(STAGE_MSGID_SETREADY)[0];
        // The ready comes from the peer under test and carries its slot 1, in the same form the
        // host's side decodes.
        EXPECT_EQ(ready.from, host.Other());
        EXPECT_EQ(ready.bytes, netdialogs::SlotMessage(STAGE_MSGID_SETREADY, 1));
        // The host answers with a table that has both slots ready, and the guest's status follows
        // that table.
        table = netdialogs::Table("Hosty", true, "Guesty", true, host.Other());
        host.SendToOthers(netdialogs::Bytes(&table, sizeof table));
        ASSERT_TRUE(u.Until(
            [&] { return DialogTestText(d, kStatus) == "All are ready! Waiting for host to start the game."; }));
        u.OnMain([&] { return netdialogs::SaveDialogPicture(d, "net_stage_guest.png"); });
        // STARTGAME ends the guest's stage with NEXT.
        host.SendToOthers(netdialogs::BareMessage(STAGE_MSGID_STARTGAME));
    });
    EXPECT_EQ(result, WIZARD_RESULT_NEXT);
}

TEST_F(StageTest, CancelFollowedByTheSessionsEndIsACancelAndLeavesNoQuitBehind)
{
    FakePeer host;
    ASSERT_EQ(JoinSessionOf(host), S_OK);
    // The table and the slot arrive while the wizard would still be open: they are kept.
    StageData table = netdialogs::Table("Hosty", false, "Guesty", false, host.Other());
    // Sent before DoStage, while the wizard would still be open. The stage keeps them.
    host.SendToOthers(netdialogs::Bytes(&table, sizeof table));
    host.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETSLOTID, 1));
    // Polls until slot 1 is recorded, so the stage opens with both pieces already held.
    ASSERT_TRUE(netdialogs::WaitUntil([&] { return ut->stage->LocalSlotNumber() == 1; }));
    const HRESULT result = RunShownStage("Guesty", FALSE, [&](User& u, HWND d) {
        // A cancel followed by the session's end gives BACK with the cancel box, not the
        // terminated result that an end alone gives.
        host.SendToOthers(netdialogs::BareMessage(STAGE_MSGID_CANCELGAME));
        host.Close();
    });
    EXPECT_EQ(result, WIZARD_RESULT_BACK);
    EXPECT_TRUE(HasBox("The game was canceled."));
    // The session's end came after: no quit is left for the next loop to find.
    DialogTestPump(300);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(StageTest, ARejectedGuestGoesBackAndTheNextSessionStartsFromNothing)
{
    {
        // The first host lives only in this block, so its session is gone before the second one
        // starts.
        FakePeer host;
        ASSERT_EQ(JoinSessionOf(host), S_OK);
        const HRESULT result = RunStage("Guesty", FALSE, [&](User& u) {
            HWND d = nullptr;
            ASSERT_TRUE(u.Until([&] { return (d = StageDialog()) != nullptr; }));
            StageData table = netdialogs::Table("Hosty", false, "Guesty", false, host.Other());
            host.SendToOthers(netdialogs::Bytes(&table, sizeof table));
            host.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETSLOTID, 1));
            ASSERT_TRUE(u.Until([&] { return DialogTestIsVisible(d, 0); }));
            // A reject from the host ends the guest's stage with BACK and the dropped box.
            host.SendToOthers(netdialogs::BareMessage(STAGE_MSGID_REJECTPLAYER));
        });
        EXPECT_EQ(result, WIZARD_RESULT_BACK);
        EXPECT_TRUE(HasBox("You were dropped from the game."));
    }
    // Back in the wizard with new DirectPlay objects: nothing of the old session is shown.
    ut->MakePeer();
    EXPECT_EQ(ut->stage->LocalSlotNumber(), -1);
    FakePeer host;
    ASSERT_EQ(JoinSessionOf(host, "Second", "Other"), S_OK);
    const HRESULT result = RunStage("Guesty", FALSE, [&](User& u) {
        HWND d = nullptr;
        ASSERT_TRUE(u.Until([&] { return (d = StageDialog()) != nullptr; }));
        // Only the slot number is sent, so a hidden dialog shows that the old table was dropped.
        host.SendToOthers(netdialogs::SlotMessage(STAGE_MSGID_SETSLOTID, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(u.OnMain([&] { return DialogTestIsVisible(d, 0); })) << "the old table is gone";
        StageData table = netdialogs::Table("Other", false, "Guesty", false, host.Other());
        host.SendToOthers(netdialogs::Bytes(&table, sizeof table));
        ASSERT_TRUE(u.Until([&] { return DialogTestIsVisible(d, 0); }));
        EXPECT_EQ(u.OnMain([&] { return DialogTestText(d, kName0); }), "Other");
        // The host closing without a start or cancel ends the stage with STAGE_SESSION_TERMINATED.
        host.Close();
    });
    EXPECT_EQ(result, STAGE_SESSION_TERMINATED) << "the session's end is a failure of the stage";
}

// The messages of interest that the game window received, in order.
std::vector<UINT> g_gameWindowSaw;
LRESULT CALLBACK GameWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Only key-down, left-button-down and WM_USER + 1 are recorded; everything goes on to the
    // default procedure.
    if (msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN || msg == WM_USER + 1) g_gameWindowSaw.push_back(msg);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(StageTest, TheGameWindowKeepsItsNotificationsButTakesNoInputWhileTheStageIsUp)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = GameWindowProc;
    wc.lpszClassName = "NetbStageGame";
    RegisterClassA(&wc);
    // A top-level window on this thread stands in for the game's window while the stage is up.
    HWND game = CreateWindowExA(0, "NetbStageGame", "Game", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(game, nullptr);
    g_gameWindowSaw.clear();
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        // Mouse, key and notification messages are posted to the game window while the stage is
        // showing.
        PostMessageA(game, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 200));
        PostMessageA(game, WM_KEYDOWN, 'A', 1);
        PostMessageA(game, WM_USER + 1, 12, 0);
        // Enter, wherever it is pressed, sends the chat line rather than pressing a button.
        u.OnMain([&] { return DialogTestType(d, kChatEdit, "from anywhere"); });
        // Enter is posted to the game window, not to the edit box, yet it sends the typed line.
        PostMessageA(game, WM_KEYDOWN, VK_RETURN, 1);
        ASSERT_TRUE(u.Until([&] { return DialogTestEntries(d, kChatList).size() == 1; }));
        u.OnMain([&] { return DialogTestClick(d, kCancel); });
    });
    EXPECT_EQ(result, WIZARD_RESULT_BACK);
    // The mouse and key messages, the Enter included, never reached the game window, and the
    // WM_USER + 1 notification did.
    EXPECT_EQ(g_gameWindowSaw, std::vector<UINT>{WM_USER + 1});
    DestroyWindow(game);
}

TEST_F(StageTest, TheProgramClosingEndsTheStageAndKeepsItsQuit)
{
    ASSERT_EQ(ut->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
    const HRESULT result = RunShownStage("Hosty", TRUE, [&](User& u, HWND d) {
        u.OnMain([] {
            // A quit posted on the main thread ends the stage with QUIT.
            PostQuitMessage(4);
            return 0;
        });
    });
    EXPECT_EQ(result, WIZARD_RESULT_QUIT);
    MSG msg;
    // The WM_QUIT is still in the queue after the stage returns.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the program's loop still gets it";
}

}  // namespace
