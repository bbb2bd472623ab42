// The scratch folder a test runs a program in: where it goes, whether it becomes the working
// directory, and that it is kept for a look only when asked.
#include "platform/tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(ScratchFolder, OptionsPlaceItLeaveTheWorkingDirectoryAndKeepItOnlyWhenAsked)
{
    ScratchDirectory outer("scratch-outer");
    const fs::path start = fs::current_path();
    const fs::path parent = outer.Path() / "runs" / "deeper";
    fs::path kept, removed;
    {
        ScratchDirectory keep("kept", {.parent = parent, .enter = false, .keepIf = [] { return true; }});
        ScratchDirectory drop("dropped", {.parent = parent, .enter = false, .keepIf = [] { return false; }});
        kept = keep.Path();
        removed = drop.Path();
        EXPECT_EQ(kept.parent_path(), parent) << "a missing parent is made";
        EXPECT_EQ(fs::current_path(), start) << "a folder not entered leaves the working directory";
        drop.Write("a/b.txt", "x");
        EXPECT_TRUE(fs::exists(removed / "a" / "b.txt"));
    }
    EXPECT_TRUE(fs::is_directory(kept));
    EXPECT_FALSE(fs::exists(removed));
    {
        ScratchDirectory entered("entered");
        EXPECT_EQ(fs::current_path(), fs::canonical(entered.Path()));
    }
    EXPECT_EQ(fs::current_path(), start);
}
