// Copy, fill, conversion, arithmetic, sums, extremes, shifts and averages of the numeric library.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "dsp/tests/DspLibRoutinesTest.h"

namespace dsplibtest {
namespace {

// ---- Element-wise routines -----------------------------------------------------------------

struct ElementCase {
    const char* Name;
    // Calls the routine with sources A and B and destination D (D holds C on entry).
    void (*Run)(const float* A, const float* B, float* D, int32_t Count);
    // Gets the values as they stood before the call, so the same row can judge an in-place run
    // from saved copies. C is the old destination element: Add_S_2 needs it, while overwriting
    // routines such as Copy_S ignore it.
    float (*Expect)(float A, float B, float C);
    int Sources;    // 0: works on D alone; 1: reads A; 2: reads A and B
    bool Positive;  // the routine wants positive values
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ElementCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ElementCase& C, std::ostream* Os) { *Os << C.Name; }

using Fl = float;
// Each row pairs a call with its scalar definition. The lambdas must stay captureless to convert
// to the plain function pointers. Sources has to match what Run really reads: it selects the rows
// for the aliasing suite, and a two-source routine marked 1 would miss the check with the
// destination as second source.
const ElementCase ElementCases[] = {
    {"Copy_S", [](const Fl* A, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Copy_S, A, D, N); },
     [](Fl A, Fl, Fl) { return A; }, 1, false},
    {"SetMemory_S", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::SetMemory_S, D, N, 2.5f); },
     [](Fl, Fl, Fl) { return 2.5f; }, 0, false},
    {"Add_S_1", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Add_S_1, 0.75f, D, N); },
     [](Fl, Fl, Fl C) { return C + 0.75f; }, 0, false},
    {"Add_S_2", [](const Fl* A, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Add_S_2, A, D, N); },
     [](Fl A, Fl, Fl C) { return C + A; }, 1, false},
    {"Add_S_3", [](const Fl* A, const Fl* B, Fl* D, int32_t N) { Lib(&Routines::Add_S_3, A, B, D, N); },
     [](Fl A, Fl B, Fl) { return A + B; }, 2, false},
    {"Sub_S_3", [](const Fl* A, const Fl* B, Fl* D, int32_t N) { Lib(&Routines::Sub_S_3, A, B, D, N); },
     [](Fl A, Fl B, Fl) { return A - B; }, 2, false},
    {"Mpy_S_1", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Mpy_S_1, 0.75f, D, N); },
     [](Fl, Fl, Fl C) { return C * 0.75f; }, 0, false},
    {"Mpy_S_2", [](const Fl* A, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Mpy_S_2, A, D, N); },
     [](Fl A, Fl, Fl C) { return C * A; }, 1, false},
    {"Mpy_S_3", [](const Fl* A, const Fl* B, Fl* D, int32_t N) { Lib(&Routines::Mpy_S_3, A, B, D, N); },
     [](Fl A, Fl B, Fl) { return A * B; }, 2, false},
    {"Negate_S", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Negate_S, D, N); },
     [](Fl, Fl, Fl C) { return -C; }, 0, false},
    {"NegateAndDiv_S_1", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::NegateAndDiv_S_1, 3.0f, D, N); },
     [](Fl, Fl, Fl C) { return -C / 3.0f; }, 0, false},
    {"Abs_S_1", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Abs_S_1, D, N); },
     [](Fl, Fl, Fl C) { return std::fabs(C); }, 0, false},
    {"Abs_S_2", [](const Fl* A, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Abs_S_2, A, D, N); },
     [](Fl A, Fl, Fl) { return std::fabs(A); }, 1, false},
    {"Sqr_S_1", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Sqr_S_1, D, N); },
     [](Fl, Fl, Fl C) { return C * C; }, 0, false},
    {"Sqr_S_2", [](const Fl* A, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Sqr_S_2, A, D, N); },
     [](Fl A, Fl, Fl) { return A * A; }, 1, false},
    {"Log10_S_1", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::Log10_S_1, D, N); },
     [](Fl, Fl, Fl C) { return std::log10(C); }, 0, true},
    {"HiThresh_S_1", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::HiThresh_S_1, D, 0.5f, 9.0f, N); },
     [](Fl, Fl, Fl C) { return C > 0.5f ? 9.0f : C; }, 0, false},
    {"LowThresh_S_1", [](const Fl*, const Fl*, Fl* D, int32_t N) { Lib(&Routines::LowThresh_S_1, D, -0.5f, -9.0f, N); },
     [](Fl, Fl, Fl C) { return C < -0.5f ? -9.0f : C; }, 0, false},
};

// The parameter supplies the routine, so adding a row to the table is enough to put a new routine
// through the tests of this suite.
class ElementWise : public DspLib, public testing::WithParamInterface<ElementCase> {};

TEST_P(ElementWise, FollowsItsDefinitionOnOddLengths) {
    const ElementCase& C = GetParam();
    // Log10_S_1 is defined for positive input only, hence the small positive lower bound. The
    // other rows take negative values too, which Abs, Negate and LowThresh need to show their
    // effect.
    const float Low = C.Positive ? 0.01f : -4.0f;
    for (int32_t N : Lengths) {
        // The checks below rely on each vector holding N values followed by GuardCount guard
        // elements. The differing second arguments keep A, B and D from being the same data.
        std::vector<float> A = Random(N, 1, Low), B = Random(N, 2, Low), D = Random(N, 3, Low);
        const std::vector<float> A0 = A, B0 = B, D0 = D;
        C.Run(A.data(), B.data(), D.data(), N);
        // ASSERT_FLOAT_EQ accepts a difference of up to 4 units in the last place, which leaves a
        // routine room to scale by a reciprocal or take its logarithm another way than the
        // definition does.
        for (int32_t i = 0; i < N; ++i) ASSERT_FLOAT_EQ(D[i], C.Expect(A0[i], B0[i], D0[i])) << "n " << N << " i " << i;
        for (int32_t i = N; i < N + GuardCount; ++i) EXPECT_EQ(D[i], Guard) << "written past the count";
        // Whole vectors are compared, guards included, so a routine that writes through a source
        // pointer is caught wherever it writes.
        EXPECT_EQ(A, A0);
        EXPECT_EQ(B, B0);
    }
}

// The routines that read a source; the others work in place by their form.
class ElementWiseFromSources : public ElementWise {};

// Checks that each element is read before it is overwritten when ranges coincide. Expected values
// come from D0, because D no longer holds its input after the call.
TEST_P(ElementWiseFromSources, DestinationMayBeASource) {
    const ElementCase& C = GetParam();
    const float Low = C.Positive ? 0.01f : -4.0f;
    for (int32_t N : Lengths) {
        std::vector<float> B = Random(N, 2, Low), D = Random(N, 3, Low);
        const std::vector<float> D0 = D;
        C.Run(D.data(), B.data(), D.data(), N);
        for (int32_t i = 0; i < N; ++i) ASSERT_FLOAT_EQ(D[i], C.Expect(D0[i], B[i], D0[i])) << "n " << N;
        // The second source can be the destination as well, and the two passes are not
        // interchangeable: for Sub_S_3 the first must give D0 - B and this one A - D0. D is
        // restored first since the earlier run overwrote it.
        if (C.Sources == 2) {
            std::vector<float> A = Random(N, 1, Low);
            D = D0;
            C.Run(A.data(), D.data(), D.data(), N);
            for (int32_t i = 0; i < N; ++i) ASSERT_FLOAT_EQ(D[i], C.Expect(A[i], D0[i], D0[i])) << "n " << N;
        }
    }
}

// Four real values stand behind the pointers, so handling even one element for an empty or
// negative count would change D. The positive lower bound suits every row, the logarithm included.
TEST_P(ElementWise, CountOfZeroOrLessChangesNothing) {
    const ElementCase& C = GetParam();
    std::vector<float> A = Random(4, 1, 0.01f), B = Random(4, 2, 0.01f), D = Random(4, 3, 0.01f);
    const std::vector<float> D0 = D;
    for (int32_t N : EmptyCounts) {
        C.Run(A.data(), B.data(), D.data(), N);
        EXPECT_EQ(D, D0) << "count " << N;
    }
}

// GoogleTest accepts only letters, digits and underscores here and wants names unique within a
// suite, so the Name column of the table is bound by both rules.
std::string CaseName(const testing::TestParamInfo<ElementCase>& Info) { return Info.param.Name; }

// Leaves out rows with Sources 0, whose Run ignores A and B; aliasing them would only repeat the
// ordinary in-place call.
std::vector<ElementCase> CasesWithSources() {
    std::vector<ElementCase> Out;
    for (const ElementCase& C : ElementCases)
        if (C.Sources > 0) Out.push_back(C);
    return Out;
}

INSTANTIATE_TEST_SUITE_P(Routines, ElementWise, testing::ValuesIn(ElementCases), CaseName);
// Deriving from ElementWise shares the fixture, not its tests: TEST_P bodies belong to the suite
// they name, so this suite runs the aliasing test alone.
INSTANTIATE_TEST_SUITE_P(Routines, ElementWiseFromSources, testing::ValuesIn(CasesWithSources()), CaseName);

TEST_F(DspLib, DoubleArithmetic) {
    struct Case {
        const char* Name;
        void (*Run)(const double* Src, double* Dst, int32_t Count);
        double (*Expect)(double Src, double Dst);
    };
    // The factor 1.0 / 3.0 has no exact binary form, so a routine that narrowed it to float on the
    // way would give visibly different products.
    const Case Cases[] = {
        {"Add_D_2", [](const double* S, double* D, int32_t N) { Lib(&Routines::Add_D_2, S, D, N); },
         [](double S, double D) { return D + S; }},
        {"Mpy_D_2", [](const double* S, double* D, int32_t N) { Lib(&Routines::Mpy_D_2, S, D, N); },
         [](double S, double D) { return D * S; }},
        {"Mpy_D_1", [](const double*, double* D, int32_t N) { Lib(&Routines::Mpy_D_1, 1.0 / 3.0, D, N); },
         [](double, double D) { return D * (1.0 / 3.0); }},
    };
    for (const Case& C : Cases) {
        for (int32_t N : Lengths) {
            const std::vector<double> S = RandomD(N, 13);
            std::vector<double> D = RandomD(N, 14);
            const std::vector<double> D0 = D;
            C.Run(S.data(), D.data(), N);
            // Exact equality is fair here because each result is a single double operation,
            // rounded the same way in the routine and in the definition.
            for (int32_t i = 0; i < N; ++i) ASSERT_EQ(D[i], C.Expect(S[i], D0[i])) << C.Name;
            for (int32_t i = N; i < N + GuardCount; ++i) EXPECT_EQ(D[i], Guard) << C.Name;
            D = D0;  // the source may be the destination
            C.Run(D.data(), D.data(), N);
            // With one buffer for both roles, Add_D_2 must double each old value and Mpy_D_2 must
            // square it.
            for (int32_t i = 0; i < N; ++i) ASSERT_EQ(D[i], C.Expect(D0[i], D0[i])) << C.Name << " in place";
            D = D0;
            for (int32_t E : EmptyCounts) C.Run(S.data(), D.data(), E);
            EXPECT_EQ(D, D0) << C.Name;
        }
    }
}

// Both comparisons are strict. The second call works on the result of the first: HiThresh changes
// only 0.5000001 to 9, then LowThresh changes only -0.5000001 to -9 and leaves that 9 alone.
TEST_F(DspLib, ThresholdsLeaveValuesEqualToTheThreshold) {
    std::vector<float> V = {0.5f, 0.5000001f, 0.4999999f, -0.5f, -0.5000001f, -0.4999999f};
    Lib(&Routines::HiThresh_S_1, V.data(), 0.5f, 9.0f, 6);
    Lib(&Routines::LowThresh_S_1, V.data(), -0.5f, -9.0f, 6);
    EXPECT_EQ(V, (std::vector<float>{0.5f, 9.0f, 0.4999999f, -0.5f, -9.0f, -0.4999999f}));
}

// ---- Copies, ramps and conversions ---------------------------------------------------------

TEST_F(DspLib, CopyAllowsOverlappingRanges) {
    std::vector<float> V = {0, 1, 2, 3, 4, 5, 6, 7};
    // A plain ascending loop would read elements it had just written and repeat the pair 0, 1 as 0
    // 1 0 1 0 1 0 7. The values 2, 3, 4 survive only if the copy runs from the top or through a
    // buffer.
    Lib(&Routines::Copy_S, V.data(), V.data() + 2, 5);  // forwards over itself
    EXPECT_EQ(V, (std::vector<float>{0, 1, 0, 1, 2, 3, 4, 7}));
    // The opposite overlap, where a descending loop fails: element 5 would become 7 before being
    // read for element 3. Together the two calls require a copy that adapts to the direction, as
    // memmove does.
    Lib(&Routines::Copy_S, V.data() + 3, V.data() + 1, 5);  // backwards over itself
    EXPECT_EQ(V, (std::vector<float>{0, 1, 2, 3, 4, 7, 4, 7}));
}

TEST_F(DspLib, CopyRevReadsBackwardsFromTheElementGiven) {
    for (int32_t N : Lengths) {
        const std::vector<float> S = Random(N, 5);
        std::vector<float> D(static_cast<size_t>(N) + GuardCount, Guard);
        // The source pointer addresses the last element to be read, and the routine walks down
        // from it; passing the start of the array would read in front of it.
        Lib(&Routines::CopyRev_S, S.data() + (N - 1), D.data(), N);
        for (int32_t i = 0; i < N; ++i) ASSERT_EQ(D[i], S[N - 1 - i]);
        EXPECT_EQ(D[N], Guard);

        std::vector<float> V = S;  // the same elements: an in-place reversal
        // A simple copy loop would spoil its own input here: a b c d would end as d c c d. The
        // routine has to exchange elements from both ends, or otherwise save them, when the ranges
        // coincide.
        Lib(&Routines::CopyRev_S, V.data() + (N - 1), V.data(), N);
        for (int32_t i = 0; i < N; ++i) ASSERT_EQ(V[i], S[N - 1 - i]) << "in place, n " << N;

        for (int32_t E : EmptyCounts) Lib(&Routines::CopyRev_S, S.data(), V.data(), E);
        for (int32_t i = 0; i < N; ++i) ASSERT_EQ(V[i], S[N - 1 - i]);
    }
}

TEST_F(DspLib, VectorRampStartsAtFromAndContinuesIntoTheNextBlock) {
    std::vector<float> V(8, Guard);
    // The step is (To - From) / Count and To itself is not written: 1 to 3 over 4 elements gives
    // 1, 1.5, 2, 2.5. That is why the next block can start at 3 without repeating a value.
    Lib(&Routines::VectorRamp_S_1, 1.0f, 3.0f, V.data(), 4);
    Lib(&Routines::VectorRamp_S_1, 3.0f, 5.0f, V.data() + 4, 3);  // the next block starts at To
    const std::vector<float> Expect = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.0f + 2.0f / 3.0f, 3.0f + 4.0f / 3.0f, Guard};
    for (size_t i = 0; i < V.size(); ++i) EXPECT_FLOAT_EQ(V[i], Expect[i]) << i;
    for (int32_t N : Lengths) {
        std::vector<float> R(static_cast<size_t>(N) + 1, Guard);
        Lib(&Routines::VectorRamp_S_1, -2.0f, 7.0f, R.data(), N);
        // The reference is worked out in double, 9.0 * i coming first so that no integer division
        // occurs. The tolerance leaves room for a routine that builds the ramp by repeated float
        // addition.
        for (int32_t i = 0; i < N; ++i) ASSERT_NEAR(R[i], -2.0 + 9.0 * i / N, 1e-5);
        EXPECT_EQ(R[N], Guard);
    }
    for (int32_t E : EmptyCounts) Lib(&Routines::VectorRamp_S_1, 0.0f, 1.0f, V.data(), E);
    // Element 0 still holds the 1.0 of the first ramp; a wrongly processed empty count would have
    // put the From value 0.0 there.
    EXPECT_EQ(V[0], 1.0f);
}

struct ToInt16Case {
    float In;
    int16_t Out;
};

// Round half to even, saturate, NaN to 0.
const ToInt16Case ToInt16Cases[] = {
    {0.0f, 0},          {0.5f, 0},          {1.5f, 2},          {2.5f, 2},          {-0.5f, 0},
    {-1.5f, -2},        {-2.5f, -2},        {1.4999999f, 1},    {-1.5000001f, -2},  {16384.0f, 16384},
    {-16384.5f, -16384}, {32766.5f, 32766}, {32767.0f, 32767},  {32767.4f, 32767},  {32768.0f, 32767},
    {1e9f, 32767},      {-32768.0f, -32768}, {-32768.6f, -32768}, {-1e9f, -32768},
    {std::numeric_limits<float>::infinity(), 32767}, {-std::numeric_limits<float>::infinity(), -32768},
    {std::numeric_limits<float>::quiet_NaN(), 0},    {-std::numeric_limits<float>::quiet_NaN(), 0},
};

// A bare cast will not do for this conversion, since C++ leaves a float to int16 cast undefined
// for NaN and for values out of range. Ties go to the even neighbour: 0.5 gives 0, while 1.5 and
// 2.5 both give 2, and 32766.5 gives 32766.
TEST_F(DspLib, FloatToInt16RoundsHalfToEvenSaturatesAndMapsNaNToZero) {
    const int32_t N = static_cast<int32_t>(std::size(ToInt16Cases));
    std::vector<float> In;
    for (const ToInt16Case& C : ToInt16Cases) In.push_back(C.In);
    // The sentinel 777 equals none of the expected outputs, so a write behind the last converted
    // element cannot go unnoticed.
    std::vector<int16_t> Out(static_cast<size_t>(N) + 1, 777);
    Lib(&Routines::FloatToInt16_S_2, In.data(), Out.data(), N);
    for (int32_t i = 0; i < N; ++i) EXPECT_EQ(Out[i], ToInt16Cases[i].Out) << "from " << In[i];
    EXPECT_EQ(Out[N], 777);
    // The destination is the sentinel itself, so converting even one element would replace 777
    // with the 0 that In[0] yields.
    for (int32_t E : EmptyCounts) Lib(&Routines::FloatToInt16_S_2, In.data(), Out.data() + N, E);
    EXPECT_EQ(Out[N], 777);
}

TEST_F(DspLib, Int16AndDoubleConvertToSingle) {
    for (int32_t N : Lengths) {
        std::vector<int16_t> I(static_cast<size_t>(N));
        // Spreads the samples over the int16 range: the remainder lies in 0 to 65535, so the
        // result lies in -32768 to 32767. Element 1 is 7919 - 32768 = -24849.
        for (int32_t i = 0; i < N; ++i) I[i] = static_cast<int16_t>(i * 7919 % 65536 - 32768);
        I[0] = -32768;
        std::vector<float> F(static_cast<size_t>(N) + 1, Guard);
        Lib(&Routines::Int16ToFloat_S_2, I.data(), F.data(), N);
        // Every int16 value fits a float's 24-bit significand, so this conversion is exact and
        // needs no tolerance.
        for (int32_t i = 0; i < N; ++i) ASSERT_EQ(F[i], static_cast<float>(I[i]));
        EXPECT_EQ(F[N], Guard);

        const std::vector<double> D = RandomD(N, 9, -1e3, 1e3);
        Lib(&Routines::DoubleToSingle_D_2, D.data(), F.data(), N);
        // Most doubles do not fit a float, so equality here means the routine must round just as
        // the language conversion does.
        for (int32_t i = 0; i < N; ++i) ASSERT_EQ(F[i], static_cast<float>(D[i]));
        EXPECT_EQ(F[N], Guard);
        for (int32_t E : EmptyCounts) {
            Lib(&Routines::Int16ToFloat_S_2, I.data(), F.data() + N, E);
            Lib(&Routines::DoubleToSingle_D_2, D.data(), F.data() + N, E);
        }
        EXPECT_EQ(F[N], Guard);
    }
}

TEST_F(DspLib, InterlaceAndDeInterlaceFramesOfInt16) {
    for (int32_t N : Lengths) {
        std::vector<int16_t> L(N), R(N);
        for (int32_t i = 0; i < N; ++i) {
            L[i] = static_cast<int16_t>(i - 500);
            R[i] = static_cast<int16_t>(-3 * i);
        }
        // The count is in frames, one left and one right sample each, so N frames fill 2 * N
        // elements and the sentinel sits behind them.
        std::vector<int16_t> Both(2 * static_cast<size_t>(N) + 1, 777);
        Lib(&Routines::Interlace_16_2, L.data(), R.data(), Both.data(), N);
        for (int32_t i = 0; i < N; ++i) {
            ASSERT_EQ(Both[2 * i], L[i]);
            ASSERT_EQ(Both[2 * i + 1], R[i]);
        }
        EXPECT_EQ(Both[2 * N], 777);

        std::vector<int16_t> L2(static_cast<size_t>(N) + 1, 777), R2(static_cast<size_t>(N) + 1, 777);
        Lib(&Routines::DeInterlace_16_2, Both.data(), L2.data(), R2.data(), N);
        for (int32_t i = 0; i < N; ++i) ASSERT_TRUE(L2[i] == L[i] && R2[i] == R[i]);
        EXPECT_TRUE(L2[N] == 777 && R2[N] == 777);

        // Left may be the source itself.
        Lib(&Routines::DeInterlace_16_2, Both.data(), Both.data(), R2.data(), N);
        // Works in ascending order because frame i reads elements 2i and 2i + 1 before writing
        // element i, and any later frame reads further up.
        for (int32_t i = 0; i < N; ++i) ASSERT_TRUE(Both[i] == L[i] && R2[i] == R[i]) << "in place";

        for (int32_t E : EmptyCounts) {
            Lib(&Routines::Interlace_16_2, L.data(), R.data(), L2.data(), E);
            Lib(&Routines::DeInterlace_16_2, Both.data(), L2.data(), R2.data(), E);
        }
        EXPECT_TRUE(L2[0] == L[0] && L2[N] == 777);
    }
}

// Count counts source elements: Count/2 pairs, an odd last element unread.
template <class T, class Fn>
void CheckDeInterlace(Fn Routines::*Routine) {
    for (int32_t N : Lengths) {
        std::vector<T> S(static_cast<size_t>(N));
        // Steps of 1.25 are exact in float and double alike at these sizes, so both instantiations
        // can compare with ==. Element 1 is -1.75, for example.
        for (int32_t i = 0; i < N; ++i) S[i] = static_cast<T>(i * 1.25 - 3);
        // Integer division drops the odd sample: 5 source elements make 2 pairs, and the guards
        // stand at index 2 of both outputs.
        const int32_t Pairs = N / 2;
        std::vector<T> E(static_cast<size_t>(Pairs) + 1, T(Guard)), O(static_cast<size_t>(Pairs) + 1, T(Guard));
        Lib(Routine, S.data(), E.data(), O.data(), N);
        for (int32_t m = 0; m < Pairs; ++m) ASSERT_TRUE(E[m] == S[2 * m] && O[m] == S[2 * m + 1]);
        EXPECT_TRUE(E[Pairs] == T(Guard) && O[Pairs] == T(Guard)) << "n " << N;

        std::vector<T> V = S;  // Even may be the source
        Lib(Routine, V.data(), V.data(), O.data(), N);
        for (int32_t m = 0; m < Pairs; ++m) ASSERT_TRUE(V[m] == S[2 * m] && O[m] == S[2 * m + 1]) << "in place";

        for (int32_t Empty : EmptyCounts) Lib(Routine, S.data(), E.data() + Pairs, O.data() + Pairs, Empty);
        EXPECT_TRUE(E[Pairs] == T(Guard) && O[Pairs] == T(Guard));
    }
}

TEST_F(DspLib, DeInterlaceSplitsEvenAndOddSamples) {
    // Only the element type is named; Fn is deduced from the member pointer, which lets one body
    // check both precisions.
    CheckDeInterlace<float>(&Routines::DeInterlace_S_2);
    CheckDeInterlace<double>(&Routines::DeInterlace_D_2);
}

TEST_F(DspLib, DecimateKeepsTheMeanOfEachGroup) {
    for (int32_t Factor : {1, 2, 3, 7}) {
        for (int32_t N : Lengths) {
            const std::vector<float> S = Random(N, 11);
            // A remainder that does not fill a group gives no output: 8 samples at factor 3 make 2
            // means, and samples 6 and 7 are left out.
            const int32_t Groups = N / Factor;
            std::vector<float> D(static_cast<size_t>(Groups) + 1, Guard);
            Lib(&Routines::Decimate_S_2, Factor, S.data(), D.data(), N);
            for (int32_t m = 0; m < Groups; ++m) {
                double Sum = 0.0;
                for (int32_t i = 0; i < Factor; ++i) Sum += S[m * Factor + i];
                ASSERT_NEAR(D[m], Sum / Factor, 1e-6) << "factor " << Factor << " n " << N;
            }
            EXPECT_EQ(D[Groups], Guard);

            std::vector<float> V = S;  // in place
            Lib(&Routines::Decimate_S_2, Factor, V.data(), V.data(), N);
            // Reducing in place is possible since group m starts at m * Factor, at or beyond the
            // element it writes. Exact equality demands the same arithmetic as in the
            // separate-buffer call.
            for (int32_t m = 0; m < Groups; ++m) ASSERT_EQ(V[m], D[m]);
        }
    }
    std::vector<float> S = Random(8, 12), D(8, Guard);
    // A factor of zero or less has to be turned away before it is used as a divisor or step,
    // leaving the destination as it was.
    for (int32_t Factor : {0, -2}) Lib(&Routines::Decimate_S_2, Factor, S.data(), D.data(), 8);
    for (int32_t E : EmptyCounts) Lib(&Routines::Decimate_S_2, 2, S.data(), D.data(), E);
    EXPECT_EQ(D, std::vector<float>(8, Guard));
}

// ---- Sums and extremes ---------------------------------------------------------------------

TEST_F(DspLib, SumsAgreeWithDoubleSums) {
    for (int32_t N : Lengths) {
        const std::vector<float> A = Random(N, 21), B = Random(N, 22);
        const std::vector<double> D = RandomD(N, 23);
        double SA = 0, SD = 0, SS = 0, SM = 0;
        for (int32_t i = 0; i < N; ++i) {
            SA += A[i];
            SD += D[i];
            SS += double(A[i]) * A[i];
            SM += double(A[i]) * B[i];
        }
        // The tolerance grows with the sum but keeps a floor of 1e-6, because positive and
        // negative samples may nearly cancel and a purely relative bound would then shrink to
        // almost nothing.
        EXPECT_NEAR(Lib(&Routines::Sum_S_1, A.data(), N), SA, 1e-6 * (1 + std::fabs(SA))) << N;
        EXPECT_NEAR(Lib(&Routines::Sum_D_1, D.data(), N), SD, 1e-12 * N);
        // Squares cannot cancel, so a purely relative bound works here. At 1e-12 it also rules out
        // accumulating in float, whose rounding alone is near 1e-7 of the sum.
        EXPECT_NEAR(Lib(&Routines::SumSqrs_S_1, A.data(), N), SS, 1e-12 * SS);
        EXPECT_NEAR(Lib(&Routines::MAC_S_2, A.data(), B.data(), N), SM, 1e-12 * N);

        std::vector<int16_t> I(static_cast<size_t>(N));
        std::vector<int32_t> L(static_cast<size_t>(N));
        int64_t SI = 0, SL = 0;
        for (int32_t i = 0; i < N; ++i) {
            // Large values of alternating sign: -32768, 32766, -32766, 32764 and so on. Each pair
            // adds up to -2, so the total stays small and the result is exact, clear of
            // saturation.
            I[i] = static_cast<int16_t>(i % 2 ? 32767 - i : -32768 + i);
            // The product is formed in int32 and fits up to i = 2147, so a test length above 2148
            // would overflow it.
            L[i] = (i % 2 ? 1 : -1) * (1000003 * i);
            SI += I[i];
            SL += L[i];
        }
        EXPECT_EQ(Lib(&Routines::Sum_Int16_1, I.data(), N), SI);
        // The exact 64-bit sum is rounded to float once, at the end. A routine that added up in
        // float would round at many steps and could miss this value.
        EXPECT_EQ(Lib(&Routines::Sum_Int32_1, L.data(), N), static_cast<float>(SL));
    }
    const std::vector<float> A = Random(4, 1);
    const std::vector<double> D = RandomD(4, 1);
    const std::vector<int16_t> I(4, 5);
    const std::vector<int32_t> L(4, 5);
    for (int32_t E : EmptyCounts) {
        EXPECT_EQ(Lib(&Routines::Sum_S_1, A.data(), E), 0.0f);
        EXPECT_EQ(Lib(&Routines::Sum_D_1, D.data(), E), 0.0);
        EXPECT_EQ(Lib(&Routines::SumSqrs_S_1, A.data(), E), 0.0);
        EXPECT_EQ(Lib(&Routines::MAC_S_2, A.data(), A.data(), E), 0.0);
        EXPECT_EQ(Lib(&Routines::Sum_Int16_1, I.data(), E), 0);
        EXPECT_EQ(Lib(&Routines::Sum_Int32_1, L.data(), E), 0.0f);
    }
}

// Sum_Int16_1 must saturate: 70000 * 32767 is 2293690000, above the int32 maximum of 2147483647,
// and the negative sum passes the minimum likewise.
TEST_F(DspLib, IntegerSumsDoNotWrap) {
    const std::vector<int16_t> High(70000, 32767), Low(70000, -32768);
    EXPECT_EQ(Lib(&Routines::Sum_Int16_1, High.data(), 70000), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Lib(&Routines::Sum_Int16_1, Low.data(), 70000), std::numeric_limits<int32_t>::min());
    const std::vector<int32_t> Big = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 2};
    // The three values add up to exactly 2 to the power 32, which a float holds exactly; a 32-bit
    // accumulator would have wrapped to 0.
    EXPECT_EQ(Lib(&Routines::Sum_Int32_1, Big.data(), 3), 4294967296.0f);
}

TEST_F(DspLib, ExtremesOfAVector) {
    const std::vector<float> V = {3.0f, -20000.0f, 100.0f, 7.0f, 100.0f, -0.25f, 2.0f};
    EXPECT_EQ(Lib(&Routines::MaxValue_S, V.data(), 7), 100.0f);
    EXPECT_EQ(Lib(&Routines::MaxValueAbs_S, V.data(), 7), 20000.0f);
    EXPECT_EQ(Lib(&Routines::MinValueAbs_S, V.data(), 7), 0.25f);
    // A vector with only negative values must return one of them, so the search has to start from
    // the first element and not from 0.
    EXPECT_EQ(Lib(&Routines::MaxValue_S, V.data() + 1, 1), -20000.0f);
    const std::vector<int16_t> I = {-5, -32768, 12, 32767, 0, 32767, -1};
    EXPECT_EQ(Lib(&Routines::MaxValue_16, I.data(), 7), 32767);
    EXPECT_EQ(Lib(&Routines::MaxValue_16, I.data(), 2), -5);
    EXPECT_EQ(Lib(&Routines::MaxValue_16, I.data() + 1, 1), -32768);
    for (int32_t E : EmptyCounts) {
        // Zero is the agreed result for an empty vector. It can also be a real extreme, so the
        // return value alone does not tell the two apart.
        EXPECT_EQ(Lib(&Routines::MaxValue_S, V.data(), E), 0.0f);
        EXPECT_EQ(Lib(&Routines::MaxValueAbs_S, V.data(), E), 0.0f);
        EXPECT_EQ(Lib(&Routines::MinValueAbs_S, V.data(), E), 0.0f);
        EXPECT_EQ(Lib(&Routines::MaxValue_16, I.data(), E), 0);
    }
    for (int32_t N : Lengths) {
        const std::vector<float> R = Random(N, 31);
        // Max and MinAbs start from the first element, as 0 would beat an all-negative vector or
        // be smaller than every magnitude. MaxAbs may start at 0 because magnitudes are not
        // negative.
        float Max = R[0], MaxAbs = 0, MinAbs = std::fabs(R[0]);
        for (int32_t i = 0; i < N; ++i) {
            Max = std::max(Max, R[i]);
            MaxAbs = std::max(MaxAbs, std::fabs(R[i]));
            MinAbs = std::min(MinAbs, std::fabs(R[i]));
        }
        EXPECT_EQ(Lib(&Routines::MaxValue_S, R.data(), N), Max);
        EXPECT_EQ(Lib(&Routines::MaxValueAbs_S, R.data(), N), MaxAbs);
        EXPECT_EQ(Lib(&Routines::MinValueAbs_S, R.data(), N), MinAbs);
    }
}

struct MaxIndexCase {
    std::vector<float> Values;
    // Position counts from 1 at element From, and 0 means nothing was searched. The array index is
    // From + Position - 1, so From 2 with Position 2 is index 3.
    int32_t From, Count, Position;
};

TEST_F(DspLib, MaxIndexCountsFromOneAtTheElementGivenAndTakesTheFirstMaximum) {
    const MaxIndexCase Cases[] = {
        {{5.0f}, 0, 1, 1},
        {{1, 9, 3, 9, 2}, 0, 5, 2},         // first of two equal maxima
        {{1, 9, 3, 9, 2}, 2, 3, 2},         // counted from element 2: the 9 at index 3
        {{-4, -3, -3, -8}, 0, 4, 2},
        {{0, 1, 2, 3, 4, 5, 6}, 0, 7, 7},   // last element
        {{7, 1, 2}, 0, 3, 1},
        {{7, 1, 2}, 0, 0, 0},               // nothing to search
        {{7, 1, 2}, 0, -3, 0},
    };
    for (const MaxIndexCase& C : Cases)
        EXPECT_EQ(Lib(&Routines::MaxIndex_S, C.Values.data() + C.From, C.Count), C.Position)
            << "from " << C.From << " count " << C.Count;
    std::vector<float> Long = Random(1025, 41);
    // The two equal peaks must exceed all other samples. Index 1024 lies behind the last full
    // group of four or eight, so a loop that handles the remainder separately must not let a tie
    // replace the earlier maximum.
    Long[1000] = 10.0f;
    Long[1024] = 10.0f;
    EXPECT_EQ(Lib(&Routines::MaxIndex_S, Long.data(), 1025), 1001);
}

// ---- Shifts and averages -------------------------------------------------------------------

TEST_F(DspLib, ShiftRightMovesTheFirstCountElements) {
    struct Case {
        int32_t Shift, Count;
        std::vector<float> Expect;
    };
    // Count is the size of the window, not the number of elements moved. With shift 3 and count 7,
    // elements 0 to 3 move to 3 to 6, elements 0 to 2 keep their values and elements 7 and 8 are
    // untouched.
    const Case Cases[] = {
        {1, 7, {0, 0, 1, 2, 3, 4, 5, 7, 8}},
        {3, 7, {0, 1, 2, 0, 1, 2, 3, 7, 8}},
        {1, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {7, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8}},   // nothing stays inside the count
        {0, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {-1, 7, {0, 1, 2, 3, 4, 5, 6, 7, 8}},  // would write before the vector
        {1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {1, -5, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& C : Cases) {
        std::vector<float> V = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        Lib(&Routines::ShiftRight_S_1, V.data(), C.Shift, C.Count);
        EXPECT_EQ(V, C.Expect) << "shift " << C.Shift << " count " << C.Count;
    }
}

TEST_F(DspLib, ShiftVectorRightMovesCountPlusOneElements) {
    for (int32_t N : Lengths) {
        // N elements move up by one and element 0 keeps its value, so the buffer needs N + 1
        // elements. The effect equals ShiftRight_S_1 with shift 1 and count N + 1.
        std::vector<float> V = Random(N + 1, 51);
        const std::vector<float> V0 = V;
        Lib(&Routines::ShiftVectorRight_S_1, V.data(), N);
        EXPECT_EQ(V[0], V0[0]);
        for (int32_t i = 1; i <= N; ++i) ASSERT_EQ(V[i], V0[i - 1]);
        EXPECT_EQ(V[N + 1], Guard);
        const std::vector<float> V1 = V;
        for (int32_t E : EmptyCounts) Lib(&Routines::ShiftVectorRight_S_1, V.data(), E);
        EXPECT_EQ(V, V1);
    }
}

// The reference shares: Dst[k] averages Src[k*S/D .. (k+1)*S/D - 1], at least one element.
std::vector<float> ShareMeans(const std::vector<float>& S, int32_t SrcCount, int32_t DstCount) {
    std::vector<float> Out;
    for (int32_t k = 0; k < DstCount; ++k) {
        // The product is taken in 64 bits so that long vectors cannot overflow it. Ten values to
        // three points give the ranges 0-2, 3-5 and 6-9, so the last share is the larger one.
        const int64_t First = int64_t(k) * SrcCount / DstCount;
        // With more points than values a share can come out empty, which would divide by zero. For
        // 3 values to 4 points, share 0 runs from 0 to 0 and is widened to element 0, giving 1, 1,
        // 2, 3 from the values 1, 2, 3.
        const int64_t End = std::max<int64_t>(int64_t(k + 1) * SrcCount / DstCount, First + 1);
        double Sum = 0;
        for (int64_t i = First; i < End; ++i) Sum += S[i];
        Out.push_back(static_cast<float>(Sum / double(End - First)));
    }
    return Out;
}

TEST_F(DspLib, PointAverageTakesTheMeanOfEachShare) {
    const std::vector<float> Ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<float> D(4, Guard);
    Lib(&Routines::PointAverage_S_2, Ten.data(), D.data(), 10, 3);
    EXPECT_EQ(D, (std::vector<float>{2.0f, 5.0f, 8.5f, Guard}));
    Lib(&Routines::PointAverage_S_2, Ten.data(), D.data(), 3, 4);  // more points than values
    EXPECT_EQ(D, (std::vector<float>{1.0f, 1.0f, 2.0f, 3.0f}));

    for (int32_t S : Lengths) {
        for (int32_t Dst : {1, 7, 333}) {
            // The in-place run below depends on this: while Dst is at most S, share k starts at or
            // after element k. Going from 3 to 4 in place, point 2 would read element 1 after
            // point 1 had replaced it.
            if (Dst > S) continue;
            const std::vector<float> Src = Random(S, 61);
            std::vector<float> Out(static_cast<size_t>(Dst) + 1, Guard);
            Lib(&Routines::PointAverage_S_2, Src.data(), Out.data(), S, Dst);
            const std::vector<float> Expect = ShareMeans(Src, S, Dst);
            for (int32_t k = 0; k < Dst; ++k) ASSERT_NEAR(Out[k], Expect[k], 1e-6) << S << " to " << Dst;
            EXPECT_EQ(Out[Dst], Guard);
            std::vector<float> V = Src;  // in place
            Lib(&Routines::PointAverage_S_2, V.data(), V.data(), S, Dst);
            for (int32_t k = 0; k < Dst; ++k) ASSERT_EQ(V[k], Out[k]);
        }
    }
    D.assign(4, Guard);
    for (int32_t E : EmptyCounts) {
        Lib(&Routines::PointAverage_S_2, Ten.data(), D.data(), 10, E);
        Lib(&Routines::PointAverage_S_2, Ten.data(), D.data(), E, 3);
    }
    EXPECT_EQ(D, std::vector<float>(4, Guard));
}

TEST_F(DspLib, WeightedAverageSumsWeightedSlots) {
    const std::vector<float> Weights = {0.5f, 0.25f, -0.125f};
    for (int32_t N : Lengths) {
        // History is laid out slot after slot, N values each, so value k of slot s is at s * N +
        // k, and the routine needs the count both as length and as stride.
        const std::vector<float> History = Random(3 * N, 71);
        std::vector<float> D(static_cast<size_t>(N) + 1, Guard);
        Lib(&Routines::WeightedAverage, History.data(), D.data(), Weights.data(), 3, N);
        for (int32_t k = 0; k < N; ++k) {
            const double E = 0.5 * History[k] + 0.25 * History[N + k] - 0.125 * History[2 * N + k];
            ASSERT_NEAR(D[k], E, 1e-6);
        }
        EXPECT_EQ(D[N], Guard);
        Lib(&Routines::WeightedAverage, History.data(), D.data(), Weights.data(), 1, N);
        // D still holds the three-slot averages, so this also shows that the routine overwrites
        // its destination and does not add to it. Halving is exact, hence the equality.
        for (int32_t k = 0; k < N; ++k) ASSERT_EQ(D[k], 0.5f * History[k]);
        for (int32_t E : EmptyCounts) Lib(&Routines::WeightedAverage, History.data(), D.data() + N, Weights.data(), 3, E);
        EXPECT_EQ(D[N], Guard);
    }
}

}  // namespace
}  // namespace dsplibtest
