// The window procedure chain: members join and leave in any order, a member that left is never
// called again, and the control's own procedure always comes last.

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FormFixture.h"
#include "framework/WindowProcChain.h"

namespace parch {
namespace {

// A message number in the range above WM_USER, so the tests can tell their probe apart from the
// window's own traffic.
constexpr UINT kProbe = WM_USER + 77;

// Records the names of the members a message passed, in order, ending with "base".
struct ChainRecorder {
    std::vector<std::string> seen;
    // Stands for the control's own procedure; "base" at the end of seen shows the message got
    // through every member.
    TWndMethod base = [this](TMessage&) { seen.push_back("base"); };

    // Each member logs its name and then passes the message on, so seen lists members in call
    // order.
    TWindowProcChain::Member Member(std::string name) {
        return [this, name](TMessage& m, const TWndMethod& inherited) {
            seen.push_back(name);
            inherited(m);
        };
    }
    // Clears the log and sends one probe message through the chain, ending at base unless a member
    // stops it.
    std::vector<std::string> Run(const TWindowProcChain& chain) {
        seen.clear();
        TMessage m{kProbe, 0, 0, 0};
        chain.Call(m, base);
        return seen;
    }
};

using Names = std::vector<std::string>;

TEST(WindowProcChainTest, MembersLeavingInEveryOrderTakeOutOnlyThemselves) {
    const Names names{"provider", "scroll", "foreign"};
    // next_permutation starting from the sorted order walks all six leave orders of the three
    // members.
    std::array<int, 3> order{0, 1, 2};
    do {
        SCOPED_TRACE("leaving " + names[order[0]] + ", " + names[order[1]] + ", " + names[order[2]]);
        ChainRecorder rec;
        TWindowProcChain chain;
        std::vector<TWindowProcChain::Link> links;
        for (const std::string& name : names) links.push_back(chain.Join(rec.Member(name)));
        // The last member to join is called first, so joining provider, scroll, foreign runs
        // foreign, scroll, provider, then base.
        EXPECT_EQ(rec.Run(chain), (Names{"foreign", "scroll", "provider", "base"}));

        Names joined = names;
        for (int index : order) {
            links[index].Leave();
            EXPECT_FALSE(links[index].Joined());
            std::erase(joined, names[index]);
            // After each Leave the expected order is the remaining names reversed; leaving scroll
            // first, for example, leaves foreign, provider, base.
            Names expected(joined.rbegin(), joined.rend());
            expected.push_back("base");
            EXPECT_EQ(rec.Run(chain), expected);
        }
        // Once all three have left, the chain must report itself empty.
        EXPECT_TRUE(chain.Empty());
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(WindowProcChainTest, LeavingDuringAMessageSkipsTheMemberFromThenOn) {
    ChainRecorder rec;
    TWindowProcChain chain;
    TWindowProcChain::Link lower = chain.Join(rec.Member("lower"));
    TWindowProcChain::Link upper = chain.Join([&](TMessage& m, const TWndMethod& inherited) {
        rec.seen.push_back("upper");
        lower.Leave();  // below, not reached yet: skipped by this very message
        upper.Leave();  // itself, while running: its closure stays alive until it returns
        inherited(m);
    });
    // upper joined last, so it runs first; lower, which left during that same message, must
    // already be skipped, and the second run reaches base alone.
    EXPECT_EQ(rec.Run(chain), (Names{"upper", "base"}));
    EXPECT_EQ(rec.Run(chain), (Names{"base"}));
}

TEST(WindowProcChainTest, AMemberJoiningDuringAMessageSeesOnlyLaterOnes) {
    ChainRecorder rec;
    TWindowProcChain chain;
    TWindowProcChain::Link late;
    TWindowProcChain::Link first = chain.Join([&](TMessage& m, const TWndMethod& inherited) {
        rec.seen.push_back("first");
        // The Joined check keeps first from adding late again on the second run.
        if (!late.Joined()) late = chain.Join(rec.Member("late"));
        inherited(m);
    });
    EXPECT_EQ(rec.Run(chain), (Names{"first", "base"}));
    // late joined while first was handling the earlier message, so that message went on to base
    // without it; now, as the newest member, late runs first.
    EXPECT_EQ(rec.Run(chain), (Names{"late", "first", "base"}));
}

TEST(WindowProcChainTest, AMemberMaySwallowAMessage) {
    ChainRecorder rec;
    TWindowProcChain chain;
    TWindowProcChain::Link lower = chain.Join(rec.Member("lower"));
    TWindowProcChain::Link eater = chain.Join([&](TMessage& m, const TWndMethod&) {
        rec.seen.push_back("eater");
        m.Result = 5;
    });
    // eater never calls inherited, so neither lower nor base runs, and the message keeps the
    // Result eater set.
    EXPECT_EQ(rec.Run(chain), (Names{"eater"}));
}

TEST(WindowProcChainTest, AClosedChainHandsEveryMessageToTheControlAlone) {
    ChainRecorder rec;
    TWindowProcChain chain;
    TWindowProcChain::Link member = chain.Join(rec.Member("member"));
    // Close is expected to unlink existing members and make later Join calls return unjoined
    // links, so only base runs.
    chain.Close();
    EXPECT_FALSE(member.Joined());
    TWindowProcChain::Link late = chain.Join(rec.Member("late"));
    EXPECT_FALSE(late.Joined());
    EXPECT_EQ(rec.Run(chain), (Names{"base"}));
}

TEST(WindowProcChainTest, LinksOutlivingTheirChainLeaveNothing) {
    ChainRecorder rec;
    TWindowProcChain::Link link;
    TWindowProcChain::Link moved;
    {
        TWindowProcChain chain;
        link = chain.Join(rec.Member("a"));
        // Moving a link hands over the membership: the source reads unjoined and the target
        // joined.
        moved = std::move(link);
        EXPECT_FALSE(link.Joined());
        EXPECT_TRUE(moved.Joined());
    }
    // Once the chain is destroyed, the surviving link reads unjoined.
    EXPECT_FALSE(moved.Joined());
    moved.Leave();  // the chain is gone: a no-op
}

class WindowProcChainFormTest : public FormFixture {};

TEST_F(WindowProcChainFormTest, MessagesToTheWindowPassTheChainBeforeTheFormsWindowProc) {
    TForm* form = MakeForm(200, 100);
    Names seen;
    // Wraps the form's existing WindowProc so that probe messages log "form" before the old
    // procedure runs.
    form->WindowProc = [&, old = form->WindowProc](TMessage& m) {
        if (m.Msg == kProbe) seen.push_back("form");
        old(m);
    };
    auto member = [&](std::string name) {
        return [&seen, name](TMessage& m, const TWndMethod& inherited) {
            if (m.Msg == kProbe) seen.push_back(name);
            inherited(m);
        };
    };
    TWindowProcChain::Link provider = form->WindowProcChain().Join(member("provider"));
    TWindowProcChain::Link adapter = form->WindowProcChain().Join(member("adapter"));

    SendMessage(form->Handle(), kProbe, 0, 0);
    form->Perform(kProbe);
    // Both a message sent to the window handle and one delivered with Perform must pass the
    // members, newest first, before the form's procedure.
    EXPECT_EQ(seen, (Names{"adapter", "provider", "form", "adapter", "provider", "form"}));

    // The provider goes first; the adapter leaving afterwards puts nothing back.
    provider.Leave();
    adapter.Leave();
    seen.clear();
    SendMessage(form->Handle(), kProbe, 0, 0);
    EXPECT_EQ(seen, (Names{"form"}));
    delete form;
}

TEST_F(WindowProcChainFormTest, AFormDestroyedFirstLeavesItsMembersHarmless) {
    TForm* form = MakeForm(200, 100);
    // The handle is taken before the form can be deleted, so IsWindow can still be asked
    // afterwards.
    HWND window = form->Handle();
    int calls = 0;
    TWindowProcChain::Link member = form->WindowProcChain().Join([&](TMessage& m, const TWndMethod& inherited) {
        ++calls;
        if (m.Msg == kProbe) {
            delete form;   // a queued close freeing the form in the middle of a member's handler
            inherited(m);  // must not reach the freed form
            return;
        }
        inherited(m);
    });
    SendMessage(window, kProbe, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    // Deleting the form is expected to unlink its members, and a later Leave must not call the
    // member again.
    EXPECT_FALSE(member.Joined());
    int before = calls;
    member.Leave();
    EXPECT_EQ(calls, before);
}

}  // namespace
}  // namespace parch
