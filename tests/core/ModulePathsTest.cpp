/*
 * Checks that the resource folder is found by going two directory levels above the module file and
 * appending Resources/.
 */
#include "core/ModulePaths.h"

#include <gtest/gtest.h>

using radiruzadir::vadorudeda::vst3::resourceBasePathFor;

TEST(ModulePaths, ResourceFolderIsTwoLevelsAboveTheModule)
{
    EXPECT_EQ(resourceBasePathFor("/home/u/.vst3/Dovidar Vudevidi.vst3/Contents/x86_64-linux/Dovidar Vudevidi.so"),
              "/home/u/.vst3/Dovidar Vudevidi.vst3/Contents/Resources/");
    EXPECT_EQ(resourceBasePathFor("/a/b/c.so"), "/a/Resources/");
    // A bare file name yields a relative path.
    EXPECT_EQ(resourceBasePathFor("c.so"), "Resources/");
}
