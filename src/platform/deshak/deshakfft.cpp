#include "platform/deshak/deshakfft.h"

#include <map>
#include <mutex>
#include <tuple>

namespace deshak {

namespace {

std::mutex g_planLock;

fftwf_plan Plan(bool forward, int rows, int cols)
{
    // Without FFTW there is no plan: the analysis fails as for want of memory.
    if (!LoadFftw())
        return nullptr;
    static std::map<std::tuple<bool, int, int>, fftwf_plan> plans;
    std::lock_guard<std::mutex> lock(g_planLock);
    const auto key = std::make_tuple(forward, rows, cols);
    const auto it = plans.find(key);
    if (it != plans.end())
        return it->second;
    // Plans are made on scratch arrays of the size; FFTW_ESTIMATE leaves them
    // untouched, and every execution passes its own arrays (fftwf_malloc'd, so
    // aligned as the plan expects).
    const size_t complexCount = size_t(rows) * size_t(cols / 2 + 1);
    float* real = Fftw().fftwf_alloc_real(size_t(rows) * size_t(cols));
    fftwf_complex* cplx = Fftw().fftwf_alloc_complex(complexCount);
    fftwf_plan plan = nullptr;
    if (real && cplx)
        plan = forward ? Fftw().fftwf_plan_dft_r2c_2d(rows, cols, real, cplx, FFTW_ESTIMATE)
                       : Fftw().fftwf_plan_dft_c2r_2d(rows, cols, cplx, real, FFTW_ESTIMATE);
    Fftw().fftwf_free(real);
    Fftw().fftwf_free(cplx);
    if (plan)
        plans.emplace(key, plan);
    return plan;
}

} // namespace

fftwf_plan ForwardPlan(int n)
{
    return Plan(true, n, n);
}

fftwf_plan InversePlan(int n)
{
    return Plan(false, n, n);
}

fftwf_plan ForwardPlan(int rows, int cols)
{
    return Plan(true, rows, cols);
}

fftwf_plan InversePlan(int rows, int cols)
{
    return Plan(false, rows, cols);
}

FloatBuffer::FloatBuffer(size_t count)
    : m_data(LoadFftw() ? Fftw().fftwf_alloc_real(count) : nullptr)
{
}

FloatBuffer::~FloatBuffer()
{
    if (m_data)
        Fftw().fftwf_free(m_data);
}

} // namespace deshak
