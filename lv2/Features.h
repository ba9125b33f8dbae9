#pragma once

// What the plug-in and its window both read from a host's calls.

#include <lv2/core/lv2.h>

#include <cstring>

namespace hearthvane::lv2_layer
{

// The data of the host's feature with this URI, or null.
inline const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// The same port value to the bit: NaN is the same NaN, and -0 is not 0.
inline bool samePortValue (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof a) == 0; }

} // namespace hearthvane::lv2_layer
