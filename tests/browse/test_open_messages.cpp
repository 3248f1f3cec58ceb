// A burst of equal messages shows one box: a text is open once until its
// box is closed, from any thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browse/OpenMessages.h"

namespace brevola {
namespace {

TEST(OpenMessages, AnEqualTextWaitsForTheFirstToClose)
{
    OpenMessages open;
    EXPECT_TRUE(open.TryOpen("Datei nicht gefunden"));
    EXPECT_FALSE(open.TryOpen("Datei nicht gefunden"));
    // Another text is another box.
    EXPECT_TRUE(open.TryOpen("Zugriff verweigert"));
    // Texts compare exactly.
    EXPECT_TRUE(open.TryOpen("datei nicht gefunden"));
    open.Close("Datei nicht gefunden");
    EXPECT_TRUE(open.TryOpen("Datei nicht gefunden"));
    EXPECT_FALSE(open.TryOpen("Zugriff verweigert"));
    // Closing a text that is not open changes nothing.
    open.Close("nie gezeigt");
    EXPECT_FALSE(open.TryOpen("Zugriff verweigert"));
}

TEST(OpenMessages, EntryHoldsTheTextForItsLifetime)
{
    OpenMessages open;
    {
        OpenMessages::Entry first(open, "Fehler");
        EXPECT_TRUE(first.Opened());
        {
            OpenMessages::Entry second(open, "Fehler");
            EXPECT_FALSE(second.Opened());
        }
        // The duplicate's end does not close the first one's text.
        OpenMessages::Entry third(open, "Fehler");
        EXPECT_FALSE(third.Opened());
    }
    OpenMessages::Entry again(open, "Fehler");
    EXPECT_TRUE(again.Opened());
}

TEST(OpenMessages, OneOfManyThreadsOpensTheText)
{
    OpenMessages open;
    std::atomic<int> opened{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<OpenMessages::Entry>> entries(30);
    for (int i = 0; i < 30; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            entries[static_cast<std::size_t>(i)] =
                std::make_unique<OpenMessages::Entry>(open, "Programm fehlt");
            if (entries[static_cast<std::size_t>(i)]->Opened())
                ++opened;
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(opened.load(), 1);
    entries.clear();
    EXPECT_TRUE(open.TryOpen("Programm fehlt"));
}

}  // namespace
}  // namespace brevola
