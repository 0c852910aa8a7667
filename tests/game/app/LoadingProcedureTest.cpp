/*
 * Runs the group loading procedure against a scripted source and checks its result, its progress
 * counters and the order of its calls. The source logs loads and binds and can fail at a chosen
 * group, while the fixture supplies the counters, the shutdown flag and a clock set by hand. The
 * last test drives the load time profile alone and compares the header text it produces.
 */
#include "game/app/LoadingProcedure.h"
#include <gtest/gtest.h>
#include <map>

using namespace Lumo;

namespace {

// Groups of a few resources each; records what was loaded and bound.
struct ScriptedSource : LoadingSource
{
    std::map<std::string, int> sizes;
    std::string current;
    int left = 0;
    std::string failLoadIn; // the group whose second resource fails
    std::string failBindOf;
    std::vector<std::string> log;
    std::function<void()> afterLoad;

    // The count check keeps operator[] from adding an entry for an unknown group, which simply has
    // no resources.
    int GetNumResources(const std::string& g) override { return sizes.count(g) ? sizes[g] : 0; }
    void StartLoadGroup(const std::string& g) override { current = g; left = GetNumResources(g); }
    bool LoadNextResource() override
    {
        // False means either finished or failed; HadError tells them apart. With three resources,
        // the failing group loads one, then stops at left == 2.
        if(left == 0 || (current == failLoadIn && left == GetNumResources(current) - 1))
            return false;
        --left;
        log.push_back("load " + current);
        // Runs inside the load, before the caller can count this resource in done.
        if(afterLoad)
            afterLoad();
        return true;
    }
    bool HadError() override { return current == failLoadIn; }
    bool BindGroup(const std::string& g) override
    {
        log.push_back("bind " + g);
        return g != failBindOf;
    }
};

struct LoadingTest : ::testing::Test
{
    ScriptedSource source;
    std::atomic<int> total{0}, done{0};
    bool shutdown = false;
    uint32_t now = 0;
    LoadTimeProfile profile{[this] { return now; }};

    LoadingResult Run()
    {
        return RunLoadingGroups(source, LOADING_THREAD_GROUPS, total, done, [this] { return shutdown; }, profile);
    }
};

} // namespace

TEST_F(LoadingTest, CountsEveryGroupAndBindsEachOneIncludingEmptyGroups)
{
    source.sizes = {{"LoadingThread", 2}, {"Game", 5}, {"Upsell", 1}, {"Story", 9}};
    EXPECT_EQ(Run(), LoadingResult::DONE);
    EXPECT_EQ(total.load(), 8); // groups outside the list add nothing
    EXPECT_EQ(done.load(), 8);
    int binds = 0;
    for(const std::string& line : source.log)
        binds += line.rfind("bind ", 0) == 0;
    // Groups without an entry in sizes load nothing but must still be bound.
    EXPECT_EQ(binds, static_cast<int>(LOADING_THREAD_GROUPS.size()));
    EXPECT_EQ(source.log.back(), "bind Upsell");
}

TEST_F(LoadingTest, ShutdownMidGroupStopsBeforeTheNextResource)
{
    source.sizes = {{"LoadingThread", 2}, {"Game", 5}};
    // During Game's second load done is still 3 (two from LoadingThread, one from Game), and that
    // load is never counted.
    source.afterLoad = [this] { shutdown = done.load() == 3; }; // the window closes during the fourth load
    EXPECT_EQ(Run(), LoadingResult::SHUTDOWN);
    EXPECT_EQ(done.load(), 3);
    EXPECT_EQ(source.log.size(), 5u); // two loads, a bind, two loads; no fifth
    EXPECT_EQ(total.load(), 7);
}

TEST_F(LoadingTest, LoadOrBindFailureEndsWithoutLaterGroups)
{
    for(bool bindFails : {false, true})
    {
        ScriptedSource fresh;
        fresh.sizes = {{"LoadingThread", 2}, {"Game", 3}, {"MainMenu", 2}};
        (bindFails ? fresh.failBindOf : fresh.failLoadIn) = "Game";
        done = 0;
        EXPECT_EQ(RunLoadingGroups(fresh, LOADING_THREAD_GROUPS, total, done, [] { return false; }, profile),
                  LoadingResult::FAILED);
        for(const std::string& line : fresh.log)
            EXPECT_EQ(line.find("MainMenu"), std::string::npos) << line;
        // A failed bind comes after all of Game's loads, 2 + 3; a failed load leaves 2 + 1.
        EXPECT_EQ(done.load(), bindFails ? 5 : 3);
    }
}

TEST_F(LoadingTest, LoadTimeHeaderHoldsEachStepsShareOfTheWholeTime)
{
    LoadTimeProfile idle{[] { return 0u; }};
    // A sample without Start must not begin a recording.
    idle.Sample();
    EXPECT_FALSE(idle.IsRecording());

    now = 0;
    profile.Start();
    now = 40;
    profile.Sample();
    now = 100;
    profile.Sample();
    // Samples at 40 and 100 out of 200 give 0.200 and 0.500.
    EXPECT_EQ(profile.HeaderText(200), "#ifndef __LOADTIME_H__\n#define __LOADTIME_H__\n"
                                       "float GetLoadTime(int theNumLoaded)\n{\n\tswitch(theNumLoaded)\n\t{\n"
                                       "\tcase 0: return 0.0f;\n\tcase 1: return 0.200f;\n\tcase 2: return 0.500f;\n"
                                       "\tdefault: return 1.0f;\n\t}\n}\n#endif\n");
}
