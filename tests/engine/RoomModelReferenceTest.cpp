/*
 * Renders a fixed tour through the room model and compares it with stored values, once for each of
 * two sample rates. One model runs through all the phases without being prepared again, so each
 * phase starts with the sound the last one left. The input, the phases, the block size and the
 * choice of kept samples all shape the result, so changing one of them calls for new reference
 * files.
 */
#include "engine/RoomModel.h"
#include "support/ReferenceFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace hearthvane;
using namespace testing_support;

namespace
{
// A tour of everything that changes the sound per sample: glides to new rooms
// and positions, the door opening and shutting, Freeze, Bloom and Clear.
std::vector<float> renderTour (double rate)
{
    auto model = std::make_unique<RoomModel>();
    model->prepare (rate, RoomSnapshot {});
    const auto input = fixedNoise (40000, 91);

    struct Phase
    {
        int room, adjacent;
        float size, door, width, sourceX, clutter, reflection;
        bool freeze, bloom, clearFirst;
    };
    const Phase phases[] = {
        { 0, 1, 1.0f, 0.0f, 1.0f, 0.3f, 0.0f, 0.5f, false, false, false },
        { 3, 1, 1.5f, 0.0f, 1.0f, 0.7f, 0.4f, 0.8f, false, false, false },
        { 3, 4, 1.5f, 0.7f, 0.35f, 0.7f, 0.4f, 0.8f, false, false, false },
        { 3, 4, 1.5f, 0.0f, 0.35f, 0.2f, 0.9f, 0.1f, false, false, false },
        { 5, 2, 0.6f, 0.0f, 0.8f, 0.2f, 0.9f, 1.0f, false, true, true },
        { 5, 2, 0.6f, 1.0f, 0.8f, 0.5f, 0.1f, 1.0f, false, false, false },
        { 2, 0, 2.0f, 0.3f, 0.8f, 0.5f, 0.1f, 0.6f, true, true, false },
        { 2, 0, 2.0f, 0.3f, 0.8f, 0.5f, 0.1f, 0.6f, false, true, false },
        { 1, 5, 0.4f, 0.5f, 0.0f, 0.9f, 0.5f, 0.6f, false, false, false },
    };
    std::vector<float> kept;
    size_t sample = 0;
    for (const auto& phase : phases)
    {
        // Fields that a phase does not name go back to their defaults.
        RoomSnapshot s;
        s.room = phase.room;
        s.adjacent = phase.adjacent;
        s.size = phase.size;
        s.door = phase.door;
        s.width = phase.width;
        s.sourceX = phase.sourceX;
        s.clutter = phase.clutter;
        s.reflection = phase.reflection;
        s.freeze = phase.freeze;
        s.bloom = phase.bloom;
        // Clearing comes before the first update of the phase, so the new settings start from a
        // cleared model.
        if (phase.clearFirst)
            model->clear();
        // 240 blocks of 128 make 30720 samples a phase, about 0.7 s at 44100 and 0.32 s at 96000.
        for (int block = 0; block < 240; ++block)
        {
            model->update (s);
            for (int i = 0; i < 128; ++i, ++sample)
            {
                const float x = input[sample % input.size()];
                // The right input mixes in noise from 7 samples ahead, so the two channels differ.
                const auto e = model->processSample (x, 0.3f * x - 0.2f * input[(sample + 7) % input.size()]);
                // 149 shares no factor with 128, so the kept samples fall at changing places
                // within the blocks. The tour keeps 1856 of them, three values each.
                if (sample % 149 == 0)
                    kept.insert (kept.end(), { e.wetLeft, e.wetRight, e.adjacentLevel });
            }
        }
    }
    return kept;
}
} // namespace

TEST (RoomModelReference, SoundsAsItAlwaysHas)
{
    // Faster arithmetic may round differently, but no sample may move by more
    // than a millionth of full scale.
    for (const double rate : { 44100.0, 96000.0 })
    {
        const auto path = std::string (HEARTHVANE_TEST_DATA) + "/room-tour-" + std::to_string (int (rate)) + ".txt";
        expectMatchesReference (path, renderTour (rate));
    }
}
