#include "engine/inside/MovingRun.h"

namespace hearthvane
{

// A call of its own, whole inside, in a file of its own: none of it is laid
// out among the steady paths, whose registers it would otherwise share.
template <bool open>
#if defined(__GNUC__)
__attribute__ ((noinline, flatten))
#endif
int RoomModel::processMoving (const float* left, const float* right, float* wetLeft, float* wetRight, int count,
                              float& adjacentPeak) noexcept
{
    if (! open)
        rooms[1].lines.clear();
    count = std::min (count, longestMovingRun);
    MovingRun<open> run (*this);
    int i = 0;
    bool resting = false;
    while (! resting)
    {
        const int ran = run.fours (left + i, right + i, wetLeft + i, wetRight + i, count - i, resting);
        if (ran == 0)
            break;
        i += ran;
    }
    // Once nothing glides, a steady path takes over.
    adjacentPeak = std::max (adjacentPeak, run.largestAdjacentLevel());
    return i;
}

template int RoomModel::processMoving<false> (const float*, const float*, float*, float*, int, float&) noexcept;
template int RoomModel::processMoving<true> (const float*, const float*, float*, float*, int, float&) noexcept;

} // namespace hearthvane
