#pragma once

// Four floats worked on together: one SSE register where the target has SSE2,
// four plain floats elsewhere. Every operation works lane by lane with the
// same rounding, so both forms give the same bits. Define HEARTHVANE_NO_SIMD
// to build the plain form on an SSE machine.

#if ! defined(HEARTHVANE_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
 #define HEARTHVANE_SSE2 1
 #include <emmintrin.h>
#else
 #define HEARTHVANE_SSE2 0
#endif

#include <cmath>
#include <cstdint>
#include <cstring>

namespace hearthvane
{

// The four-point Hadamard mix, halved, summed left to right, for any value
// type with + - and *: a line's four values, or four frames of each line.
//   0.5 (y0 + y1 + y2 + y3), 0.5 (y0 - y1 + y2 - y3),
//   0.5 (y0 + y1 - y2 - y3), 0.5 (y0 - y1 - y2 + y3).
template <typename T>
inline void hadamardHalf (T y0, T y1, T y2, T y3, T half, T& h0, T& h1, T& h2, T& h3) noexcept
{
    const T sum01 = y0 + y1, difference01 = y0 - y1;
    h0 = ((sum01 + y2) + y3) * half;
    h1 = ((difference01 + y2) - y3) * half;
    h2 = ((sum01 - y2) - y3) * half;
    h3 = ((difference01 - y2) + y3) * half;
}

#if HEARTHVANE_SSE2

struct Float4
{
    __m128 v;

    static Float4 of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    static Float4 fill (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4 zero() noexcept { return { _mm_setzero_ps() }; }
    static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    template <int i>
    float lane() const noexcept
    {
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (i, i, i, i)));
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    Float4& operator+= (Float4 b) noexcept
    {
        v = _mm_add_ps (v, b.v);
        return *this;
    }

    Float4 abs() const noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), v) }; }
    friend Float4 max (Float4 a, Float4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
    // Whether any lane of a differs from b's (a lane that is not a number always does).
    friend bool differs (Float4 a, Float4 b) noexcept { return _mm_movemask_ps (_mm_cmpneq_ps (a.v, b.v)) != 0; }
    // An interpolated read's position for each lane's delay d: held within
    // 1 and limit (a delay that is not a number reads at 1), its whole
    // samples, and the weights of the older and the newer sample. As
    // delayTapAt lane by lane, for any limit of 1 or more.
    static void delayTaps (Float4 d, float limit, std::int32_t (&whole)[4], Float4& fraction, Float4& rest) noexcept
    {
        const __m128 held = _mm_min_ps (_mm_max_ps (d.v, _mm_set1_ps (1.0f)), _mm_set1_ps (limit));
        const __m128i w = _mm_cvttps_epi32 (held);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (whole), w);
        fraction.v = _mm_sub_ps (held, _mm_cvtepi32_ps (w));
        rest.v = _mm_sub_ps (_mm_set1_ps (1.0f), fraction.v);
    }
    // delayTaps, telling whether every lane has the same whole samples.
    static bool delayTapsAlike (Float4 d, float limit, std::int32_t (&whole)[4], Float4& fraction, Float4& rest) noexcept
    {
        delayTaps (d, limit, whole, fraction, rest);
        const __m128i w = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (whole));
        return _mm_movemask_epi8 (_mm_cmpeq_epi32 (w, _mm_shuffle_epi32 (w, 0))) == 0xffff;
    }
    float largest() const noexcept
    {
        const __m128 m = _mm_max_ps (v, _mm_movehl_ps (v, v));
        return _mm_cvtss_f32 (_mm_max_ss (m, _mm_shuffle_ps (m, m, _MM_SHUFFLE (1, 1, 1, 1))));
    }

    // Two neighbouring samples from each of four places: older holds p[k][0],
    // newer p[k][1].
    static void loadPairs (const float* p0, const float* p1, const float* p2, const float* p3, Float4& older, Float4& newer) noexcept
    {
        const __m128 a = pair (p0), b = pair (p1), c = pair (p2), d = pair (p3);
        const __m128 ab = _mm_unpacklo_ps (a, b); // a0 b0 a1 b1
        const __m128 cd = _mm_unpacklo_ps (c, d); // c0 d0 c1 d1
        older.v = _mm_movelh_ps (ab, cd);
        newer.v = _mm_movehl_ps (cd, ab);
    }

    // (a[0], b[0], a[1], b[1]).
    static Float4 interleavePairs (const float* a, const float* b) noexcept { return { _mm_unpacklo_ps (pair (a), pair (b)) }; }

    bool isZero() const noexcept { return _mm_movemask_ps (_mm_cmpneq_ps (v, _mm_setzero_ps())) == 0; }

    // Zero in each lane whose target is zero and whose magnitude is below limit.
    Float4 zeroNear (Float4 target, float limit) const noexcept
    {
        const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
        const __m128 lands = _mm_and_ps (_mm_cmpeq_ps (target.v, _mm_setzero_ps()), _mm_cmplt_ps (magnitude, _mm_set1_ps (limit)));
        return { _mm_andnot_ps (lands, v) };
    }

    // Whether any lane whose target is zero stands off zero by less than limit.
    bool nearZero (Float4 target, float limit) const noexcept
    {
        const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
        const __m128 near = _mm_and_ps (_mm_cmpeq_ps (target.v, _mm_setzero_ps()),
                                        _mm_and_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (limit)), _mm_cmpneq_ps (v, _mm_setzero_ps())));
        return _mm_movemask_ps (near) != 0;
    }

    // Each lane to its own place.
    void scatter (float* p0, float* p1, float* p2, float* p3) const noexcept
    {
        _mm_store_ss (p0, v);
        _mm_store_ss (p1, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (p2, _mm_movehl_ps (v, v));
        _mm_store_ss (p3, _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3)));
    }

    // Lanes whose value is not finite become 0; the rest are held within +-limit.
    Float4 finiteWithin (float limit) const noexcept
    {
        const __m128 finite = _mm_cmpeq_ps (_mm_sub_ps (v, v), _mm_setzero_ps());
        const __m128 kept = _mm_and_ps (v, finite);
        return { _mm_max_ps (_mm_set1_ps (-limit), _mm_min_ps (_mm_set1_ps (limit), kept)) };
    }

    // finiteWithin where the lane is finite; other's lane where it is not.
    Float4 finiteWithinOr (float limit, Float4 other) const noexcept
    {
        const __m128 finite = _mm_cmpeq_ps (_mm_sub_ps (v, v), _mm_setzero_ps());
        const __m128 held = _mm_max_ps (_mm_set1_ps (-limit), _mm_min_ps (_mm_set1_ps (limit), v));
        return { _mm_or_ps (_mm_and_ps (finite, held), _mm_andnot_ps (finite, other.v)) };
    }

    // hadamardHalf across the four lanes, in one register: the same sums in
    // the same order in every lane. Adding a negated value rounds exactly as
    // subtracting it, and halving commutes.
    Float4 hadamardHalf() const noexcept
    {
        const __m128 sign1 = _mm_castsi128_ps (_mm_setr_epi32 (0, (int) 0x80000000, 0, (int) 0x80000000));
        const __m128 sign2 = _mm_castsi128_ps (_mm_setr_epi32 (0, 0, (int) 0x80000000, (int) 0x80000000));
        const __m128 sign3 = _mm_castsi128_ps (_mm_setr_epi32 (0, (int) 0x80000000, (int) 0x80000000, 0));
        __m128 s = _mm_add_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 0, 0, 0)),
                               _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)), sign1));
        s = _mm_add_ps (s, _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 2, 2)), sign2));
        s = _mm_add_ps (s, _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3)), sign3));
        return { _mm_mul_ps (s, _mm_set1_ps (0.5f)) };
    }

    // Rows to columns: a, b, c, d become their lanes 0, 1, 2 and 3.
    friend void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }

private:
    static __m128 pair (const float* p) noexcept { return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))); }
};

#else

struct Float4
{
    float v[4];

    static Float4 of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static Float4 fill (float x) noexcept { return { { x, x, x, x } }; }
    static Float4 zero() noexcept { return fill (0.0f); }
    static Float4 load (const float* p) noexcept
    {
        Float4 r;
        std::memcpy (r.v, p, sizeof r.v);
        return r;
    }
    void store (float* p) const noexcept { std::memcpy (p, v, sizeof v); }

    template <int i>
    float lane() const noexcept
    {
        return v[i];
    }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept
    {
        return of (a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]);
    }
    friend Float4 operator- (Float4 a, Float4 b) noexcept
    {
        return of (a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]);
    }
    friend Float4 operator* (Float4 a, Float4 b) noexcept
    {
        return of (a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]);
    }
    Float4& operator+= (Float4 b) noexcept { return *this = *this + b; }

    Float4 abs() const noexcept { return of (std::fabs (v[0]), std::fabs (v[1]), std::fabs (v[2]), std::fabs (v[3])); }
    friend Float4 max (Float4 a, Float4 b) noexcept
    {
        return of (larger (a.v[0], b.v[0]), larger (a.v[1], b.v[1]), larger (a.v[2], b.v[2]), larger (a.v[3], b.v[3]));
    }
    friend bool differs (Float4 a, Float4 b) noexcept
    {
        return a.v[0] != b.v[0] || a.v[1] != b.v[1] || a.v[2] != b.v[2] || a.v[3] != b.v[3];
    }
    static void delayTaps (Float4 d, float limit, std::int32_t (&whole)[4], Float4& fraction, Float4& rest) noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            const float x = d.v[j];
            const float held = x >= 1.0f ? (x <= limit ? x : limit) : 1.0f;
            whole[j] = static_cast<std::int32_t> (held);
            fraction.v[j] = held - static_cast<float> (whole[j]);
            rest.v[j] = 1.0f - fraction.v[j];
        }
    }
    static bool delayTapsAlike (Float4 d, float limit, std::int32_t (&whole)[4], Float4& fraction, Float4& rest) noexcept
    {
        delayTaps (d, limit, whole, fraction, rest);
        return whole[0] == whole[1] && whole[0] == whole[2] && whole[0] == whole[3];
    }
    float largest() const noexcept { return larger (larger (v[0], v[1]), larger (v[2], v[3])); }

    static void loadPairs (const float* p0, const float* p1, const float* p2, const float* p3, Float4& older, Float4& newer) noexcept
    {
        older = of (p0[0], p1[0], p2[0], p3[0]);
        newer = of (p0[1], p1[1], p2[1], p3[1]);
    }

    static Float4 interleavePairs (const float* a, const float* b) noexcept { return of (a[0], b[0], a[1], b[1]); }

    bool isZero() const noexcept { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f && v[3] == 0.0f; }

    Float4 zeroNear (Float4 target, float limit) const noexcept
    {
        Float4 r = *this;
        for (int j = 0; j < 4; ++j)
            if (target.v[j] == 0.0f && std::fabs (v[j]) < limit)
                r.v[j] = 0.0f;
        return r;
    }

    bool nearZero (Float4 target, float limit) const noexcept
    {
        for (int j = 0; j < 4; ++j)
            if (target.v[j] == 0.0f && v[j] != 0.0f && std::fabs (v[j]) < limit)
                return true;
        return false;
    }

    void scatter (float* p0, float* p1, float* p2, float* p3) const noexcept
    {
        *p0 = v[0];
        *p1 = v[1];
        *p2 = v[2];
        *p3 = v[3];
    }

    Float4 finiteWithin (float limit) const noexcept
    {
        Float4 r;
        for (int j = 0; j < 4; ++j)
        {
            const float x = v[j];
            r.v[j] = x - x == 0.0f ? (x < -limit ? -limit : (x > limit ? limit : x)) : 0.0f;
        }
        return r;
    }

    Float4 finiteWithinOr (float limit, Float4 other) const noexcept
    {
        Float4 r;
        for (int j = 0; j < 4; ++j)
        {
            const float x = v[j];
            r.v[j] = x - x == 0.0f ? (x < -limit ? -limit : (x > limit ? limit : x)) : other.v[j];
        }
        return r;
    }

    Float4 hadamardHalf() const noexcept
    {
        Float4 h;
        hearthvane::hadamardHalf (v[0], v[1], v[2], v[3], 0.5f, h.v[0], h.v[1], h.v[2], h.v[3]);
        return h;
    }

    friend void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
    {
        Float4* rows[4] = { &a, &b, &c, &d };
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
            {
                const float x = rows[i]->v[j];
                rows[i]->v[j] = rows[j]->v[i];
                rows[j]->v[i] = x;
            }
    }

private:
    // As the SSE instruction: y where either is not a number.
    static float larger (float x, float y) noexcept { return x > y ? x : y; }
};

#endif

} // namespace hearthvane
