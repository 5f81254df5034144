/*
 * Checks how an Event keeps and calls its handlers: their order, which pair Remove takes, and what
 * changes to the list mean for a raise already under way. The Listener methods append "name:value"
 * strings to the global calls, and most tests compare it with an expected sequence, so both who
 * ran and in what order are checked. SetUp empties calls before each test, since it outlives the
 * fixture.
 */
#include "engine/core/Event.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace jm {
namespace {

std::vector<std::string> calls;

struct Listener {
    std::string name;
    // Must be set before RemoveSelfDuringRaise runs, and before AddDuringRaise runs with toAdd
    // set; neither checks it for null.
    Event<int>* event = nullptr;
    Listener* toAdd = nullptr;
    void OnValue(int v) { calls.push_back(name + ":" + std::to_string(v)); }
    void OnOther(int v) { calls.push_back(name + "-other:" + std::to_string(v)); }
    void AddDuringRaise(int v) {
        calls.push_back(name + ":" + std::to_string(v));
        if (toAdd) event->Add<&Listener::OnValue>(toAdd);
    }
    void RemoveSelfDuringRaise(int v) {
        calls.push_back(name + ":" + std::to_string(v));
        event->Remove<&Listener::RemoveSelfDuringRaise>(this);
    }
};

class EventTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    Event<int> event;
    Listener a{"a"}, b{"b"}, c{"c"};
};

TEST_F(EventTest, EmptyEventRaisesNothing) {
    EXPECT_FALSE(event.HasSubscribers());
    event.Raise(1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventTest, HandlersRunInSubscriptionOrder) {
    event.Add<&Listener::OnValue>(&b);
    event.Add<&Listener::OnValue>(&a);
    event.Add<&Listener::OnOther>(&b);
    event.Raise(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:7", "a:7", "b-other:7"}));
}

TEST_F(EventTest, RemoveTakesLastMatchingPairAndIgnoresAbsent) {
    event.Add<&Listener::OnValue>(&a);
    event.Add<&Listener::OnValue>(&b);
    event.Add<&Listener::OnValue>(&a);
    event.Remove<&Listener::OnOther>(&a); // absent method: nothing
    event.Remove<&Listener::OnValue>(&c); // absent target: nothing
    EXPECT_EQ(event.Count(), 3u);
    event.Remove<&Listener::OnValue>(&a);
    event.Raise(1);
    // From a, b, a the last a went. Had the first gone, the order would be b:1, a:1.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "b:1"}));
}

TEST_F(EventTest, ResubscribeAfterRemoveIsCalledOnce) {
    event.Add<&Listener::OnValue>(&a);
    event.Remove<&Listener::OnValue>(&a);
    event.Add<&Listener::OnValue>(&a);
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2"}));
}

TEST_F(EventTest, RaiseRunsOverSnapshotTakenWhenItBegan) {
    a.event = &event;
    a.toAdd = &c;
    b.event = &event;
    event.Add<&Listener::AddDuringRaise>(&a);
    event.Add<&Listener::RemoveSelfDuringRaise>(&b);
    event.Raise(1); // c added during the raise is not called; b removing itself still ran
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1", "b:1"}));
    calls.clear();
    a.toAdd = nullptr;
    event.Raise(2);
    // The second raise sees both changes: c was appended behind a, and b is gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2", "c:2"}));
}

TEST_F(EventTest, TakenListRunsHandlersPresentWhenTaken) {
    event.Add<&Listener::OnValue>(&a);
    auto list = event.Handlers();
    event.Add<&Listener::OnValue>(&b);
    event.Remove<&Listener::OnValue>(&a);
    // The taken list ignores later changes: b is not called, and a still is although it was
    // removed.
    list(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:5"}));
}

TEST_F(EventTest, ListenersByOwner) {
    int hits = 0;
    event.AddListener(&a, [&](int v) { hits += v; });
    event.Raise(3);
    event.RemoveListener(&a);
    event.Raise(3);
    // The first raise alone counts: 3, not 6.
    EXPECT_EQ(hits, 3);
}

} // namespace
} // namespace jm
