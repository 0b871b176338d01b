/*
 * Checks events, handlers and properties of ZiObject. Sender declares two events, and Receiver and
 * SelfDestroyer declare handlers, each in its constructor through ziDeclareClass(). The tests bind
 * them by name with ziConnectU(), call raise() and compare its result, the number of handlers that
 * ran, with what the receivers recorded. Further tests cover receivers that die before or during
 * an event, raises from several threads, and named properties.
 */
#include "zim/zicout.h"
#include "zim/ziobject.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class Sender : public ZiObject {
public:
    Sender()
    {
        // The template arguments are the C++ types that raise() has to be given; the texts declare
        // the return type and the parameters by name.
        ziDeclareClass("Sender", [](ZiMetaClass& c) {
            c.event<int, ZiString>(
                "changed", "void", { { "int", "value" }, { "ZiString", "text" } });
            c.event<Sender*>("gone", "void", { { "Sender *", "sender" } });
        });
    }
};

class Receiver : public ZiObject {
public:
    explicit Receiver(const ZiString& name)
        : ZiObject(name)
    {
        ziDeclareClass("Receiver", [](ZiMetaClass& c) {
            c.handler("onChanged", "void", { { "int", "value" }, { "ZiString", "text" } },
                &Receiver::onChanged);
            c.handler("onGone", "void", { { "Sender *", "sender" } }, &Receiver::onGone);
        });
    }
    // Unbinds while sum, gone and last still exist, as members are destroyed only after this body.
    ~Receiver() override { ziDisconnectAll(); }

    void onChanged(int value, ZiString text)
    {
        // Adding up instead of storing makes a lost or doubled call visible.
        sum += value;
        last = text;
    }
    void onGone(Sender*) { ++gone; }

    int sum = 0;
    int gone = 0;
    ZiString last;
};

// A handler that destroys its own receiver while the event is being raised.
class SelfDestroyer : public ZiObject {
public:
    // Declares no destructor of its own, so unbinding is left to ZiObject.
    SelfDestroyer()
    {
        ziDeclareClass("SelfDestroyer", [](ZiMetaClass& c) {
            c.handler("onGone", "void", { { "Sender *", "sender" } }, &SelfDestroyer::onGone);
        });
    }
    // The object must come from new, and nothing may touch it after this statement.
    void onGone(Sender*) { delete this; }
};

} // namespace

TEST(ZiObjectEvents, boundHandlersRunWithTheArguments)
{
    Sender sender;
    Receiver a("a"), b("b");
    ASSERT_TRUE(ZiObject::ziConnectU(&sender, "changed", &a, &a, "onChanged"));
    ASSERT_TRUE(ZiObject::ziConnectU(&sender, "changed", &b, &b, "onChanged"));
    EXPECT_EQ(sender.raise("changed", 5, ZiString("x")), 2);
    EXPECT_EQ(sender.raise("changed", 7, ZiString("y")), 2);
    // Both raises must have reached the receiver: 5 + 7 = 12.
    EXPECT_EQ(a.sum, 12);
    EXPECT_EQ(b.last, "y");
    EXPECT_EQ(sender.connections().size(), 2u);
    EXPECT_EQ(sender.connections().front().handler, "onChanged");
}

TEST(ZiObjectEvents, mismatchedOrUnknownNamesDoNotConnect)
{
    Sender sender;
    Receiver r("r");
    // Both names exist, but the event carries (int, ZiString) and the handler takes (Sender *), so
    // the bind is refused.
    EXPECT_FALSE(ZiObject::ziConnectU(&sender, "changed", &r, &r, "onGone"));
    EXPECT_FALSE(ZiObject::ziConnectU(&sender, "nothing", &r, &r, "onChanged"));
    EXPECT_FALSE(ZiObject::ziConnectU(&sender, "changed", &r, &r, "missing"));
    // Arguments of another type than declared reach no handler.
    ASSERT_TRUE(ZiObject::ziConnectU(&sender, "changed", &r, &r, "onChanged"));
    // 1.5 is a double and is not converted to the declared int, so no handler is counted and sum
    // stays 0.
    EXPECT_EQ(sender.raise("changed", 1.5, ZiString("x")), 0);
    EXPECT_EQ(r.sum, 0);
}

TEST(ZiObjectEvents, destroyedReceiversAreUnbound)
{
    Sender sender;
    {
        Receiver r("r");
        ASSERT_TRUE(ZiObject::ziConnectU(&sender, "gone", &r, &r, "onGone"));
    }
    EXPECT_EQ(sender.raise("gone", &sender), 0);
    // The binding has to be removed from the sender's list, not merely skipped when raising.
    EXPECT_TRUE(sender.connections().empty());
}

TEST(ZiObjectEvents, handlerMayDestroyItsReceiver)
{
    Sender sender;
    Receiver after("after");
    // Not deleted by the test, since its handler does that during the first raise.
    auto* victim = new SelfDestroyer;
    ASSERT_TRUE(ZiObject::ziConnectU(&sender, "gone", victim, victim, "onGone"));
    ASSERT_TRUE(ZiObject::ziConnectU(&sender, "gone", &after, &after, "onGone"));
    // The handler that destroyed its receiver still counts, and the other one must run as well;
    // the second raise finds only that one left.
    EXPECT_EQ(sender.raise("gone", &sender), 2);
    EXPECT_EQ(after.gone, 1);
    EXPECT_EQ(sender.raise("gone", &sender), 1);
}

TEST(ZiObjectEvents, raisingFromManyThreads)
{
    Sender sender;
    Receiver r("r");
    std::mutex mutex;
    ASSERT_TRUE(ZiObject::ziConnectU(&sender, "gone", &r, &r, "onGone"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // The lock spans the whole raise, so calls come from four threads but do not
                // overlap.
                std::lock_guard<std::mutex> guard(mutex); // the handler itself is not thread-safe
                sender.raise("gone", &sender);
            }
        });
    // Joining first makes the plain int gone readable here without the lock: 4 threads times 1000
    // raises.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(r.gone, 4000);
}

TEST(ZiObjectProperties, namedValuesAndDebugSwitch)
{
    Receiver r("name");
    // The debug property is true without having been set here, whereas an unknown name gives an
    // invalid variant.
    EXPECT_TRUE(r.property("debug").toBool());
    EXPECT_FALSE(r.property("missing").isValid());
    r.setProperty("path", ZiString("0.0.0.0:1"));
    EXPECT_EQ(r.property("path").toString(), "0.0.0.0:1");
    EXPECT_EQ(r.debugTag(), "[Receiver \"name\"]");
    EXPECT_EQ(r.className(), "Receiver");
}
