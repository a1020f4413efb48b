// The binding table against the library: every row has the library's exact C signature and
// finds its routine in the built libOrvik.so.
#include <set>
#include <string>
#include <type_traits>

#include "dsp/tests/DspLibRoutinesTest.h"
#include "platform/dsplib/OrvikDsp.h"

namespace dsplibtest {
namespace {

// A row whose types differ from the library's declaration fails to compile here.
#define DSPLIB_CHECK_ROW(Name, Ret, ...)                                                   \
    static_assert(std::is_same_v<decltype(&::Name), Ret (*)(__VA_ARGS__)>,                  \
                  "the row of " #Name " differs from the library's declaration");
ORVIK_DLL_ROUTINES(DSPLIB_CHECK_ROW)
#undef DSPLIB_CHECK_ROW

TEST_F(DspLib, EveryRowIsBoundOnce) {
    ASSERT_TRUE(Orvik::LoadDspLibrary());
    const Routines& Bound = Orvik::Dll();
    std::set<std::string> Names;
#define DSPLIB_BOUND(Name, Ret, ...)                                           \
    EXPECT_TRUE(Bound.Name != nullptr) << #Name;                                \
    EXPECT_TRUE(Names.insert(#Name).second) << #Name << " has two rows";
    ORVIK_DLL_ROUTINES(DSPLIB_BOUND)
#undef DSPLIB_BOUND
    EXPECT_EQ(Names.size(), 70u);
}

int CallBackRuns = 0;
void CountRun() { ++CallBackRuns; }

TEST_F(DspLib, CallBackRunsTheRoutineBeforeReturningAndSkipsNull) {
    CallBackRuns = 0;
    Lib(&Routines::CallBack, &CountRun);
    EXPECT_EQ(CallBackRuns, 1);
    Lib(&Routines::CallBack, static_cast<void (*)()>(nullptr));
    EXPECT_EQ(CallBackRuns, 1);
}

}  // namespace
}  // namespace dsplibtest
