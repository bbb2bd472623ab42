// The games list under a flood of made-up sessions: it keeps to its bound, newest first, and a
// real session that answers afterwards still gets in.
#include "dialogs_support.h"

#include <gtest/gtest.h>

namespace {

using netdialogs::FakePeer;

// The driver tells the wizard's two dialogs apart by these titles, and any other title fails the
// test.
const char* const kConnectTitle = "Dorvanix: MultiMachine Setup - Multiplayer Connect";
const char* const kGamesTitle = "Dorvanix: MultiMachine Setup - Multiplayer Games";
// The most entries the games list and the wizard's host count hold; the flood of 300 answers is
// well past it.
constexpr int kListBound = 64;

class SearchFloodTest : public netdialogs::DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure()) return;
        ut->wizard->SetMaxPlayers(NET_SESSION_PLAYERS);
        ut->wizard->SetPlayerName("Kit");
        ut->wizard->SetSessionName("Quillane");
    }
    // Enter accepts the connect dialog the first time it comes up, and Escape leaves it on any
    // later showing, so going Back from the games dialog ends the wizard instead of looping.
    HRESULT RunWizard(const std::function<void(HWND)>& games)
    {
        int connects = 0;
        DialogSetTestDriver([&](HWND d) {
            const std::string title = DialogTestTitle(d);
            if (title == kConnectTitle)
                DialogTestKey(d, connects++ == 0 ? DialogKey::Enter : DialogKey::Escape);
            else if (title == kGamesTitle)
                games(d);
            else
                ADD_FAILURE() << "unexpected dialog " << title;
        });
        return ut->wizard->DoConnectWizard(FALSE);
    }
    static std::vector<std::string> Games(HWND d) { return DialogTestEntries(d, IDC_GAMES_LIST); }
    // The index of the first list line that starts with prefix, or -1. rfind at position 0 can
    // only match at the start.
    static int IndexOf(HWND d, const std::string& prefix)
    {
        auto lines = Games(d);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
        return -1;
    }
    // An answer for made-up session n, handed to the wizard as DirectPlay would.
    void MadeUpAnswer(int n)
    {
        std::wstring name = netdialogs::Wide(("Fake " + std::to_string(n)).c_str());
        DPN_APPLICATION_DESC desc{};
        desc.dwSize = sizeof desc;
        // The instance GUID differs for each n, so each answer counts as a new session rather than
        // a refresh of one already listed.
        desc.guidInstance = GUID{0x5eed0000u + (uint32_t)n, 0x1234, 0x4321, {1, 2, 3, 4, 5, 6, 7, 8}};
        desc.guidApplication = NetApplicationGuid;
        desc.dwMaxPlayers = 2;
        desc.dwCurrentPlayers = 1;
        desc.pwszSessionName = name.data();
        IDirectPlay8Address* sender = netdialogs::TcpAddress();
        IDirectPlay8Address* device = netdialogs::TcpAddress();
        DWORD port = 1;
        // The sender's address carries a port component, as a session's answer does.
        sender->AddComponent(DPNA_KEY_PORT, &port, sizeof port, DPNA_DATATYPE_DWORD);
        DPNMSG_ENUM_HOSTS_RESPONSE m{sizeof m, sender, device, &desc, nullptr, 0, nullptr, 3};
        // The handler is called directly on this thread, so every answer has been handled before
        // the count is checked.
        EXPECT_EQ(ut->wizard->MessageHandler(nullptr, DPN_MSGID_ENUM_HOSTS_RESPONSE, &m), S_OK);
        // The test's own references to both addresses are dropped once the handler has returned.
        sender->Release();
        device->Release();
    }
};

TEST_F(SearchFloodTest, MadeUpSessionsReplaceTheStalestAndARealSessionStillGetsIn)
{
    std::unique_ptr<FakePeer> host;
    HRESULT result = RunWizard([&](HWND d) {
        ASSERT_TRUE(DialogTestClick(d, IDC_SEARCH_CHECK));
        const int flood = 300;
        for (int n = 0; n < flood; ++n) MadeUpAnswer(n);
        EXPECT_EQ(ut->wizard->ValidHostCount(), kListBound);
        // Answers 0 to 299 against a bound of 64 keep 236 to 299, newest first: 299 at index 0,
        // 236 at index 63, and 235 is gone.
        ASSERT_TRUE(DialogTestWaitFor([&] { return IndexOf(d, "Fake 299 (") == 0; }, netdialogs::PatienceMs));
        EXPECT_EQ(Games(d).size(), static_cast<size_t>(kListBound));
        EXPECT_EQ(IndexOf(d, "Fake 236 ("), kListBound - 1) << "the newest are kept, newest first";
        EXPECT_LT(IndexOf(d, "Fake 235 ("), 0);
        // A real session answering now takes the stalest place, at the front.
        host = std::make_unique<FakePeer>();
        // This session is found by the wizard's own search, unlike the made-up answers.
        ASSERT_EQ(host->Host("Quillane", NET_SESSION_PLAYERS, "Hosty"), S_OK);
        ASSERT_TRUE(DialogTestWaitFor([&] { return IndexOf(d, "Quillane (1/2)") == 0; }, netdialogs::PatienceMs));
        EXPECT_LE(Games(d).size(), static_cast<size_t>(kListBound));
        EXPECT_LE(ut->wizard->ValidHostCount(), kListBound);
        EXPECT_LT(IndexOf(d, "Fake 236 ("), 0);
        // Search is unticked before Back. Back brings up the connect dialog a second time, and the
        // driver's Escape then ends the wizard.
        DialogTestClick(d, IDC_SEARCH_CHECK);
        DialogTestClick(d, IDC_BACK);
    });
    EXPECT_EQ(result, WIZARD_RESULT_QUIT);
}

}  // namespace
