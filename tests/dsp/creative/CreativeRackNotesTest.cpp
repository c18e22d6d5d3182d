// The creative rack's held-note table: which keys are held on which channel, and which
// held key is the newest.
#include "dsp/creative/CreativeRack.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace radiruzadir::vadorudeda::vst3;

namespace {

std::unique_ptr<CreativeRack> freshRack()
{
    auto rack = std::make_unique<CreativeRack>();
    rack->reset();
    return rack;
}

}   // namespace

TEST(CreativeRackNotes, NewestHeldNoteWins)
{
    auto rack = freshRack();
    EXPECT_EQ(rack->currentNote, -1);
    rack->noteEvent(0, 60, true, 0.8f);
    rack->noteEvent(5, 64, true, 0.5f);
    EXPECT_EQ(rack->currentNote, 64);
    EXPECT_FLOAT_EQ(rack->noteVelocities[5][64], 0.5f);
    rack->noteEvent(5, 64, false, 1.0f);   // released: the older note is the newest held one again
    EXPECT_EQ(rack->currentNote, 60);
    rack->noteEvent(0, 60, false, 1.0f);
    EXPECT_EQ(rack->currentNote, -1);

    // Two note-ons on a key hold it twice; one note-off leaves it held.
    rack->noteEvent(2, 40, true, 2.0f);   // velocity clamped to 1
    rack->noteEvent(2, 40, true, 1.0f);
    EXPECT_EQ(rack->heldCounts[2][40], 2);
    EXPECT_FLOAT_EQ(rack->noteVelocities[2][40], 1.0f);
    rack->noteEvent(2, 40, false, 1.0f);
    EXPECT_EQ(rack->currentNote, 40);
    rack->noteEvent(2, 40, false, 1.0f);
    rack->noteEvent(2, 40, false, 1.0f);   // never below 0
    EXPECT_EQ(rack->heldCounts[2][40], 0);
    EXPECT_EQ(rack->currentNote, -1);

    // A non-finite velocity is held as 0.
    rack->noteEvent(1, 1, true, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(rack->noteVelocities[1][1], 0.0f);
}

TEST(CreativeRackNotes, OutOfRangeEventsAreIgnored)
{
    auto rack = freshRack();
    rack->noteEvent(16, 60, true, 1.0f);
    rack->noteEvent(0, 128, true, 1.0f);
    rack->noteEvent(0xFFFFFFFFu, 0xFFFFFFFFu, true, 1.0f);   // negative channel and pitch from a host
    EXPECT_EQ(rack->currentNote, -1);
    EXPECT_EQ(rack->stampCounter, 0);

    // Held counts saturate.
    for (int i = 0; i < 70000; ++i)
        rack->noteEvent(15, 127, true, 1.0f);
    EXPECT_EQ(rack->heldCounts[15][127], 65535);
}

TEST(CreativeRackNotes, AllNotesOffByChannel)
{
    auto rack = freshRack();
    rack->noteEvent(3, 50, true, 1.0f);
    rack->noteEvent(4, 51, true, 1.0f);
    rack->noteEvent(3, 52, true, 1.0f);
    rack->allNotesOff(16);   // nothing
    EXPECT_EQ(rack->currentNote, 52);
    rack->allNotesOff(3);
    EXPECT_EQ(rack->currentNote, 51);
    EXPECT_EQ(rack->heldCounts[3][50], 0);
    rack->noteEvent(0, 10, true, 1.0f);
    rack->allNotesOff(-1);
    EXPECT_EQ(rack->currentNote, -1);
    EXPECT_EQ(rack->heldCounts[4][51], 0);

    // Reset clears the table and the stamps.
    rack->noteEvent(9, 9, true, 1.0f);
    rack->reset();
    EXPECT_EQ(rack->currentNote, -1);
    EXPECT_EQ(rack->stampCounter, 0);
    EXPECT_EQ(rack->heldCounts[9][9], 0);
}

// Stamps are compared as unsigned: the newest note still wins after the counter passes
// 2^31.
TEST(CreativeRackNotes, StampsCompareUnsigned)
{
    auto rack = freshRack();
    rack->stampCounter = std::numeric_limits<std::int32_t>::max() - 1;
    rack->noteEvent(0, 20, true, 1.0f);   // stamp 2^31 - 1
    rack->noteEvent(0, 30, true, 1.0f);   // stamp 2^31: negative as a signed number
    EXPECT_EQ(rack->currentNote, 30);
}
