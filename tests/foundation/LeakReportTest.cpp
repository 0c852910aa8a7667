/*
 * Checks the text report that LeakTracker writes about allocations still being tracked. Each test
 * fills its own tracker, writes to the scratch folder and compares the file read back; the first
 * line is split off because it changes with the time.
 */
#include "foundation/LeakReport.h"

#include "common/TestEnv.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace Lumo;

namespace {

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps line endings exactly as they were written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The report without its first line, which carries the time.
std::string AfterHeader(const std::string& report, std::string* header)
{
    // With no newline, npos + 1 wraps to 0, so the header comes out empty and the whole report is
    // returned.
    const size_t end = report.find('\n');
    *header = report.substr(0, end + 1);
    return report.substr(end + 1);
}

} // namespace

TEST(LeakReport, EmptyTableShowsOnlyTheFrame)
{
    LeakTracker tracker;
    const std::string path = LumoTest::ScratchDir() + "/leaks_empty.txt";
    ASSERT_TRUE(tracker.WriteReport(path));
    std::string header;
    const std::string rest = AfterHeader(ReadAll(path), &header);
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    EXPECT_EQ(header.rfind("Memory Leak Report for ", 0), 0u) << header;
    EXPECT_EQ(rest, "\n"
                    "-----------------------------------------------------------\n"
                    "Total Unfreed: 0 bytes (0KB)\n\n");
}

TEST(LeakReport, ListsAllocationsInAddressOrder)
{
    LeakTracker tracker;
    // One array gives addresses with a known order; the sizes passed below are made up and need
    // not fit it.
    static char block[8];
    tracker.AddTrack(block + 2, 2048, "b.cpp", 20);
    tracker.AddTrack(block + 1, 1, "a.cpp", 10);
    tracker.AddTrack(block + 3, 99, "gone.cpp", 30);
    tracker.RemoveTrack(block + 3);
    const std::string path = LumoTest::ScratchDir() + "/leaks_two.txt";
    ASSERT_TRUE(tracker.WriteReport(path));
    std::string header;
    // The removed 99 bytes count nowhere: 1 + 2048 = 2049, shown as 2KB. A size of one is written
    // as byte, not bytes.
    EXPECT_EQ(AfterHeader(ReadAll(path), &header),
              "\n"
              "a.cpp(10) : Leak 1 byte\n"
              "b.cpp(20) : Leak 2048 bytes\n"
              "-----------------------------------------------------------\n"
              "Total Unfreed: 2049 bytes (2KB)\n\n");
}

TEST(LeakReport, UnwritableFileFails)
{
    LeakTracker tracker;
    EXPECT_FALSE(tracker.WriteReport(LumoTest::ScratchDir() + "/no/such/folder/mem_leaks.txt"));
}
